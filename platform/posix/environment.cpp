// Linux backend: GetEnvironmentVariableW, the environment as a Windows
// program sees it. The child still inherits the real Unix environment.
//
// Windows always has PATHEXT set; without one here the layer answers with
// the system's list and an empty piece last, so that a dotless program on
// PATH is found as it is, after every suffix that Windows would try.
#include "platform/posix/caller_buffer.h"
#include "platform/posix/paths.h"
#include "platform/posix/utf.h"

#include <cstdlib>

namespace {

// One directory of the Unix PATH in its Windows form. An empty one means
// the current directory on Unix, hence "."; a ';' would split the Windows
// list, so a directory holding one is quoted.
WideString search_directory(std::string_view directory) {
    WideString entry;
    if (directory.empty()) {
        entry = WIDE_LITERAL(".");
    } else if (directory[0] == '/') {
        entry = windows_path_of(directory);
    } else {
        entry = windows_separators(directory);
    }
    if (entry.find(WCHAR(';')) != WideString::npos) {
        entry = WCHAR('"') + entry + WCHAR('"');
    }
    return entry;
}

// /usr/bin:/bin is Z:\usr\bin;Z:\bin.
WideString search_path_value(std::string_view value) {
    WideString list;
    for (;;) {
        std::size_t colon = value.find(':');
        list += search_directory(value.substr(0, colon));
        if (colon == std::string_view::npos) {
            return list;
        }
        list += WCHAR(';');
        value.remove_prefix(colon + 1);
    }
}

constexpr char DEFAULT_PATHEXT[] = ".bat;.com;.cmd;.exe;";

// The value of `unix_name`, or null when it is not set.
const char *unix_value(const std::string &unix_name) {
    const char *value = std::getenv(unix_name.c_str());
    return value == nullptr && unix_name == "PATHEXT" ? DEFAULT_PATHEXT : value;
}

} // namespace

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
    // Unix names are case-sensitive, so "Path" is not "PATH" here.
    std::string unix_name = bytes_from_utf16(name);
    const char *value = unix_value(unix_name);
    if (value == nullptr) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    WideString text = unix_name == "PATH" ? search_path_value(value) : utf16_from_bytes(value);
    if (text.empty()) {
        if (buffer != nullptr && size > 0) {
            buffer[0] = 0;
        }
        SetLastError(ERROR_SUCCESS);
        return 0;
    }
    return copy_to_caller(text, buffer, size);
}
