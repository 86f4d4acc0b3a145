// Linux backend: conversions between Windows paths and Unix paths.
#include "platform/posix/paths.h"

#include "platform/posix/utf.h"

namespace {

bool is_separator(WCHAR unit) {
    return unit == WCHAR('\\') || unit == WCHAR('/');
}

bool starts_with(WideView text, WideView prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Turns every separator into '/' and converts to bytes.
std::string unix_separators(WideView path) {
    WideString copy(path);
    for (WCHAR &unit : copy) {
        if (unit == WCHAR('\\')) {
            unit = WCHAR('/');
        }
    }
    return bytes_from_utf16(copy);
}

} // namespace

std::optional<std::string> unix_path_of(WideView path) {
    if (starts_with(path, WIDE_LITERAL("\\\\?\\unix/"))) {
        return bytes_from_utf16(path.substr(8));
    }
    if (starts_with(path, WIDE_LITERAL("\\\\?\\"))) {
        path.remove_prefix(4);
    } else if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        return std::nullopt;
    }
    if (path.size() >= 2 && path[1] == WCHAR(':')) {
        if (path[0] != WCHAR('Z') && path[0] != WCHAR('z')) {
            return std::nullopt;
        }
        path.remove_prefix(2);
        // Z: alone, or Z:name, is relative to the drive's current directory,
        // which on this system is the current directory whenever it lies on
        // Z:, and it always does.
        if (path.empty() || !is_separator(path[0])) {
            return path.empty() ? std::string(".") : unix_separators(path);
        }
    }
    return unix_separators(path);
}

WideString windows_path_of(std::string_view unix_path) {
    WideString path = WIDE_LITERAL("Z:");
    WideString rest = utf16_from_bytes(unix_path);
    for (WCHAR &unit : rest) {
        if (unit == WCHAR('/')) {
            unit = WCHAR('\\');
        }
    }
    path += rest;
    if (path.size() == 2) {
        path += WCHAR('\\');
    }
    return path;
}
