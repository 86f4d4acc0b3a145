// Linux backend: GetEnvironmentVariableW, the environment as a Windows
// program sees it. The child still inherits the real Unix environment.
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

} // namespace

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
    // Unix names are case-sensitive, so "Path" is not "PATH" here.
    std::string unix_name = bytes_from_utf16(name);
    const char *value = std::getenv(unix_name.c_str());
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
