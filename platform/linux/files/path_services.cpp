// Linux backend, paths: the paths a program is told, GetFullPathNameW by the
// Windows rules, the environment as a Windows program sees it (PATH in
// Windows form), the system directory and the current one.
#include "platform/linux/files/paths.h"
#include "platform/linux/runtime/errors.h"
#include "platform/linux/text/utf.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

// GetFullPathNameW, the Windows rules for an absolute path, with drive Z: as
// the Unix root.

namespace {

// An absolute path in the making: its root (Z:, C: or \\server\share)
// without a trailing separator, then each component after a backslash.
struct PathParts {
    WideString path;
    std::size_t root_length = 0;

    void set_root(WideView root) {
        path = root;
        root_length = root.size();
    }
};

// Adds the components of `rest`: "." stays, ".." leaves the last one, runs
// of separators count as one.
void add_components(PathParts &parts, WideView rest) {
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !is_path_separator(rest[end])) {
            ++end;
        }
        WideView component = rest.substr(0, end);
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
        if (component.empty() || component == WIDE_LITERAL(".")) {
            continue;
        }
        if (component == WIDE_LITERAL("..")) {
            if (parts.path.size() > parts.root_length) {
                parts.path.resize(parts.path.find_last_of(WCHAR('\\')));
            }
            continue;
        }
        parts.path += WCHAR('\\');
        parts.path += component;
    }
}

// The current directory, which always lies on Z:; false when it is gone.
bool start_at_current_directory(PathParts &parts) {
    char *current = getcwd(nullptr, 0);
    if (current == nullptr) {
        return false;
    }
    WideString directory = windows_path_of(current);
    std::free(current);
    parts.set_root(WideView(directory).substr(0, 2));
    add_components(parts, WideView(directory).substr(2));
    return true;
}

// \\server\share: the root that ".." cannot leave.
WideView share_root_and_rest(WideView path, PathParts &parts) {
    std::size_t end = 2;
    for (int names = 0; names < 2 && end < path.size(); ++names) {
        while (end < path.size() && !is_path_separator(path[end])) {
            ++end;
        }
        if (names == 0 && end < path.size()) {
            ++end;
        }
    }
    parts.set_root(path.substr(0, end));
    parts.path[0] = WCHAR('\\');
    parts.path[1] = WCHAR('\\');
    for (WCHAR &unit : parts.path) {
        unit = unit == WCHAR('/') ? WCHAR('\\') : unit;
    }
    return path.substr(end);
}

// Splits `path` into its root and components by the Windows path types.
bool parse_path(WideView path, PathParts &parts) {
    bool leading_separator = is_path_separator(path[0]);
    if (leading_separator && path.size() >= 2 && is_path_separator(path[1])) {
        add_components(parts, share_root_and_rest(path, parts));
        return true;
    }
    if (path.size() >= 2 && path[1] == WCHAR(':')) {
        bool current_drive = path[0] == WCHAR('Z') || path[0] == WCHAR('z');
        bool drive_relative = path.size() == 2 || !is_path_separator(path[2]);
        // Z:name is relative to the current directory; another drive has no
        // current directory here, so C:name starts at its root.
        if (current_drive && drive_relative) {
            if (!start_at_current_directory(parts)) {
                return false;
            }
        } else {
            parts.set_root(path.substr(0, 2));
        }
        add_components(parts, path.substr(2));
        return true;
    }
    if (leading_separator) {
        parts.set_root(WIDE_LITERAL("Z:"));
    } else if (!start_at_current_directory(parts)) {
        return false;
    }
    add_components(parts, path);
    return true;
}

void end_path(PathParts &parts, bool trailing_separator) {
    if (parts.path.size() == parts.root_length || trailing_separator) {
        parts.path += WCHAR('\\');
    }
}

// Whether `name` is already the full path that parse_path and end_path
// would make of it: a drive and a backslash, then components that are not
// "." or "..", each after one backslash, and at most one backslash after
// the last. PATH holds such names, so most need no parsing.
bool is_full_path(WideView name) {
    if (name.size() < 3 || name[1] != WCHAR(':') || name[2] != WCHAR('\\')) {
        return false;
    }
    std::size_t start = 3;
    while (start < name.size()) {
        std::size_t end = start;
        while (end < name.size() && name[end] != WCHAR('\\')) {
            if (name[end] == WCHAR('/')) {
                return false;
            }
            ++end;
        }
        WideView component = name.substr(start, end - start);
        if (component.empty() || component == WIDE_LITERAL(".") ||
            component == WIDE_LITERAL("..")) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// `full` handed to the caller, with its file part when it is copied.
DWORD give_full_path(WideView full, LPWSTR buffer, DWORD buffer_length, LPWSTR *file_part) {
    DWORD length = copy_to_caller(full, buffer, buffer_length);
    // The file part points into the buffer: only a copied path has one.
    if (file_part != nullptr && length == full.size()) {
        std::size_t last = full.find_last_of(WCHAR('\\'));
        *file_part = last + 1 == full.size() ? nullptr : buffer + last + 1;
    }
    return length;
}

} // namespace

DWORD GetFullPathNameW(LPCWSTR file_name, DWORD buffer_length, LPWSTR buffer, LPWSTR *file_part) {
    if (file_name == nullptr || file_name[0] == 0) {
        SetLastError(file_name == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_NAME);
        return 0;
    }
    WideView name(file_name, wide_length(file_name));
    // A \\?\ path is taken as written, as Windows does.
    if (name.substr(0, 4) == WIDE_LITERAL("\\\\?\\") || is_full_path(name)) {
        return give_full_path(name, buffer, buffer_length, file_part);
    }
    PathParts parts;
    if (!parse_path(name, parts)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    end_path(parts, is_path_separator(name.back()));
    return give_full_path(parts.path, buffer, buffer_length, file_part);
}

// GetEnvironmentVariableW, the environment as a Windows program sees it: PATH
// in Windows form, every other value as typed text. The child still
// inherits the real Unix environment.
//
// Windows always has PATHEXT set; without one here, or with an empty one,
// the layer answers with the system's list and an empty piece last, so that
// a dotless program on PATH is found as it is, after every suffix that
// Windows would try.

namespace {

// One directory of the Unix PATH in its Windows form, appended to `list`:
// an absolute one on drive Z:. An empty one means the current directory on
// Unix, hence "."; a ';' would split the Windows list, so a directory
// holding one is quoted.
void append_search_directory(std::string_view directory, WideString &list) {
    std::size_t start = list.size();
    if (directory.empty()) {
        list += WCHAR('.');
        return;
    }
    if (directory[0] == '/') {
        list += WIDE_LITERAL("Z:");
    }
    append_windows_separators(directory, list);
    if (list.find(WCHAR(';'), start) != WideString::npos) {
        list.insert(start, 1, WCHAR('"'));
        list += WCHAR('"');
    }
}

// /usr/bin:/bin is Z:\usr\bin;Z:\bin.
WideString search_path_value(std::string_view value) {
    // An ASCII byte is one unit: beyond the value's size, only the drives
    // and quotes make the list grow, once at most.
    WideString list;
    list.reserve(value.size());
    for (;;) {
        std::size_t colon = value.find(':');
        append_search_directory(value.substr(0, colon), list);
        if (colon == std::string_view::npos) {
            return list;
        }
        list += WCHAR(';');
        value.remove_prefix(colon + 1);
    }
}

constexpr char DEFAULT_PATHEXT[] = ".bat;.com;.cmd;.exe;";

// The value of `unix_name`, or null when it is not set. An empty PATHEXT,
// as `PATHEXT= cmd` gives it, reads as an unset one.
const char *unix_value(const std::string &unix_name) {
    const char *value = std::getenv(unix_name.c_str());
    bool unset = value == nullptr || value[0] == 0;
    return unset && unix_name == "PATHEXT" ? DEFAULT_PATHEXT : value;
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
    WideString text =
        unix_name == "PATH" ? search_path_value(value) : utf16_from_typed_bytes(value);
    if (text.empty()) {
        if (buffer != nullptr && size > 0) {
            buffer[0] = 0;
        }
        SetLastError(ERROR_SUCCESS);
        return 0;
    }
    return copy_to_caller(text, buffer, size);
}

// NeedCurrentDirectoryForExePathW, as Windows documents it: a name with a
// directory is always looked for there; a bare name is looked for in the
// current directory unless NoDefaultCurrentDirectoryInExePath is set, to
// any value. Both separators make a directory here.
bool current_directory_searched() {
    return unix_value("NoDefaultCurrentDirectoryInExePath") == nullptr;
}

BOOL NeedCurrentDirectoryForExePathW(LPCWSTR exe_name) {
    bool with_directory = WideView(exe_name).find_first_of(WIDE_LITERAL("\\/")) != WideView::npos;
    return with_directory || current_directory_searched() ? TRUE : FALSE;
}

// The system directory, where the system's own programs live: /usr/bin, as
// Z:\usr\bin.

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
    static const WideString directory = windows_path_of("/usr/bin");
    return copy_to_caller(directory, buffer, size);
}

// The Windows directory holds the system directory, as C:\Windows holds
// C:\Windows\system32: /usr, as Z:\usr.
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
    static const WideString directory = windows_path_of("/usr");
    return copy_to_caller(directory, buffer, size);
}

// SetCurrentDirectoryW: entering the directory. A missing one is a path
// that cannot be found, whose text names it, as the search names a missing
// folder.

BOOL SetCurrentDirectoryW(LPCWSTR path_name) {
    std::optional<std::string> path =
        path_name == nullptr ? std::nullopt : unix_path_of(WideView(path_name));
    if (!path || path->empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (chdir(path->c_str()) != 0) {
        SetLastError(errno == ENOENT    ? ERROR_PATH_NOT_FOUND
                     : errno == ENOTDIR ? ERROR_DIRECTORY
                                        : error_from_errno(errno));
        return FALSE;
    }
    return TRUE;
}
