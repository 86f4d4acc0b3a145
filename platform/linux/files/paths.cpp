// Linux backend: conversions between Windows paths and Unix paths.
#include "platform/linux/files/paths.h"

#include "platform/linux/runtime/errors.h"
#include "platform/linux/text/utf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

bool starts_with(WideView text, WideView prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool is_drive(WideView path) {
    return path.size() >= 2 && path[1] == WCHAR(':');
}

// The units that a Windows name cannot hold; '/' is never part of a Unix
// name and NUL never part of a path.
bool is_carried(char32_t unit) {
    return (unit >= 1 && unit < 0x20) || unit == '"' || unit == '\\' || unit == '*' ||
           unit == '?' || unit == '<' || unit == '>' || unit == '|' || unit == ':';
}

bool folder_exists(const std::string &unix_path) {
    std::size_t slash = unix_path.find_last_of('/');
    if (slash == std::string::npos) {
        return true;
    }
    struct stat status;
    std::string folder = slash == 0 ? std::string("/") : unix_path.substr(0, slash);
    return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A carrier's three UTF-8 bytes, each as the unit that stands for a byte.
void append_bytes_of(WCHAR carrier, WideString &path) {
    for (unsigned char byte : bytes_from_utf16(WideView(&carrier, 1))) {
        path += static_cast<WCHAR>(0xDC00 + byte);
    }
}

// The common case of unix_separators: a path of ASCII units only, written
// as its bytes with a NUL. False, with nothing written, for any other path.
bool map_ascii_path(WideView path, char *out) {
    if (!is_ascii(path)) {
        return false;
    }
    for (std::size_t i = 0; i < path.size(); ++i) {
        out[i] = path[i] == WCHAR('\\') ? '/' : static_cast<char>(path[i]);
    }
    out[path.size()] = 0;
    return true;
}

// The Windows form of a unit of a Unix path that is not a carrier.
WCHAR windows_unit(WCHAR unit) {
    if (unit == WCHAR('/')) {
        return WCHAR('\\');
    }
    return is_carried(unit) ? static_cast<WCHAR>(CARRIED_BASE + unit) : unit;
}

// The units of a Unix path in Windows form, appended to `path`.
void append_windows_units(WideView units, WideString &path) {
    for (WCHAR unit : units) {
        if (is_carrier(unit)) {
            append_bytes_of(unit, path);
        } else {
            path += windows_unit(unit);
        }
    }
}

} // namespace

bool is_path_separator(WCHAR unit) {
    return unit == WCHAR('\\') || unit == WCHAR('/');
}

std::optional<UnixPathSource> unix_path_source(WideView path) {
    if (path.size() >= 2 && is_path_separator(path[0]) && is_path_separator(path[1])) {
        if (path == WIDE_LITERAL("\\\\?\\unix")) {
            return UnixPathSource{WIDE_LITERAL("/"), false};
        }
        if (starts_with(path, WIDE_LITERAL("\\\\?\\unix/"))) {
            return UnixPathSource{path.substr(8), false};
        }
        // Past \\?\ only a drive can follow here: \\?\UNC\ names a share,
        // as does any other path that begins with two separators, and this
        // system has none.
        if (!starts_with(path, WIDE_LITERAL("\\\\?\\"))) {
            return std::nullopt;
        }
        path.remove_prefix(4);
        if (!is_drive(path)) {
            return std::nullopt;
        }
    }
    if (is_drive(path)) {
        if (path[0] != WCHAR('Z') && path[0] != WCHAR('z')) {
            return std::nullopt;
        }
        path.remove_prefix(2);
        // Z: alone, or Z:name, is relative to the drive's current directory,
        // which on this system is the current directory whenever it lies on
        // Z:, and it always does.
        if (path.empty()) {
            return UnixPathSource{WIDE_LITERAL("."), false};
        }
    }
    return UnixPathSource{path, true};
}

std::optional<std::string> unix_path_of(WideView path) {
    std::optional<UnixPathSource> source = unix_path_source(path);
    if (!source) {
        return std::nullopt;
    }
    return source->mapped ? unix_separators(source->text) : bytes_from_utf16(source->text);
}

bool UnixPath::set(WideView windows_path) {
    std::optional<UnixPathSource> source = unix_path_source(windows_path);
    if (!source) {
        return false;
    }
    WideView text = source->text;
    if (text.size() > SHORT_UNITS) {
        long_path = source->mapped ? unix_separators(text) : bytes_from_utf16(text);
        path = long_path.c_str();
        length = long_path.size();
        return true;
    }
    path = short_path;
    if (source->mapped && map_ascii_path(text, short_path)) {
        length = text.size();
        return true;
    }
    WCHAR mapped[SHORT_UNITS];
    if (source->mapped) {
        text = WideView(mapped, write_unix_separators(text, mapped));
    }
    // No unit takes more than three bytes.
    length = write_bytes(text, short_path);
    short_path[length] = 0;
    return true;
}

WideString shown_form(WideView typed) {
    WideString shown;
    for (WCHAR unit : typed) {
        if (is_path_separator(unit)) {
            shown += unit;
        } else if (is_carried(unit)) {
            shown += static_cast<WCHAR>(CARRIED_BASE + unit);
        } else if (is_carrier(unit) && !is_carried(unit - CARRIED_BASE) &&
                   (shown.empty() || !is_high_surrogate(shown.back()))) {
            // After a lone high surrogate the units of its bytes would pair
            // with it and name another character; no Unix name is shown so.
            append_bytes_of(unit, shown);
        } else {
            shown += unit;
        }
    }
    return shown;
}

// Only a path that is not ASCII throughout needs converting to UTF-16
// first; in one that is, each byte is one unit, and none is a carrier.
void append_windows_separators(std::string_view unix_path, WideString &path) {
    if (!is_ascii(unix_path)) {
        append_windows_units(utf16_from_bytes(unix_path), path);
        return;
    }
    std::size_t start = path.size();
    path.resize(start + unix_path.size());
    for (std::size_t i = 0; i < unix_path.size(); ++i) {
        path[start + i] = windows_unit(static_cast<WCHAR>(unix_path[i]));
    }
}

WideString windows_separators(std::string_view unix_path) {
    WideString path;
    append_windows_separators(unix_path, path);
    return path;
}

std::size_t write_unix_separators(WideView path, WCHAR *out) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        WCHAR unit = path[i];
        // Most units are below every carrier and no separator: one compare
        // each, without a call.
        if (unit == WCHAR('\\')) {
            unit = WCHAR('/');
        } else if (unit >= CARRIED_BASE && is_carrier(unit) && is_carried(unit - CARRIED_BASE)) {
            unit = static_cast<WCHAR>(unit - CARRIED_BASE);
        }
        out[i] = unit;
    }
    return path.size();
}

std::string unix_separators(WideView path) {
    WideString copy(path.size(), 0);
    write_unix_separators(path, copy.data());
    return bytes_from_utf16(copy);
}

WideString windows_path_of(std::string_view unix_path) {
    WideString path = WIDE_LITERAL("Z:");
    append_windows_separators(unix_path, path);
    if (path.size() == 2) {
        path += WCHAR('\\');
    }
    return path;
}

std::string unix_current_directory() {
    char *directory = getcwd(nullptr, 0);
    std::string result = directory == nullptr ? std::string(".") : std::string(directory);
    std::free(directory);
    return result;
}

std::string absolute_path(const std::string &path, const std::string &directory) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    std::string base = directory.empty() ? unix_current_directory() : directory;
    if (base[0] != '/') {
        base = unix_current_directory() + "/" + base;
    }
    return base + "/" + path;
}

DWORD path_error_of(int unix_error, const std::string &unix_path) {
    if (unix_error == ENOENT && !folder_exists(unix_path)) {
        return ERROR_PATH_NOT_FOUND;
    }
    return error_from_errno(unix_error);
}
