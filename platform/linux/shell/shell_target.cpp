// Linux backend: telling programs, documents and URLs apart for the shell's
// "open".
#include "platform/linux/files/paths.h"
#include "platform/linux/runtime/errors.h"
#include "platform/linux/shell/shell.h"
#include "platform/linux/text/utf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

namespace {

bool is_scheme_letter(WCHAR unit, bool first) {
    bool alpha = (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z');
    bool other = (unit >= '0' && unit <= '9') || unit == '+' || unit == '-' || unit == '.';
    return alpha || (!first && other);
}

// The lower-case scheme of "scheme:...": a letter, then letters, digits,
// '+', '-' or '.'. One letter is a drive, not a scheme.
std::optional<std::string> url_scheme(WideView file) {
    std::size_t end = file.find(WCHAR(':'));
    if (end == WideView::npos || end < 2) {
        return std::nullopt;
    }
    std::string scheme;
    for (std::size_t i = 0; i < end; ++i) {
        if (!is_scheme_letter(file[i], i == 0)) {
            return std::nullopt;
        }
        scheme += ascii_lower(static_cast<char>(file[i]));
    }
    return scheme;
}

int hex_value(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    digit = ascii_lower(digit);
    return digit >= 'a' && digit <= 'f' ? digit - 'a' + 10 : -1;
}

// The path of a file URL with its escapes decoded: file:///a%20b and
// file:/a%20b are /a b. An empty string for another host, which this
// system cannot reach; nothing for a URL that names no file at all.
std::optional<std::string> file_url_path(const std::string &url) {
    std::size_t path_start = 5;
    if (url.compare(5, 2, "//") == 0) {
        path_start = url.find('/', 7);
        if (path_start == std::string::npos) {
            return std::nullopt;
        }
        std::string host = url.substr(7, path_start - 7);
        if (!host.empty() && host != "localhost") {
            return std::string();
        }
    }
    if (url.compare(path_start, 1, "/") != 0) {
        return std::nullopt;
    }
    std::string path;
    for (std::size_t i = path_start; i < url.size(); ++i) {
        int high = i + 2 < url.size() && url[i] == '%' ? hex_value(url[i + 1]) : -1;
        int low = high >= 0 ? hex_value(url[i + 2]) : -1;
        if (low >= 0) {
            path += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            path += url[i];
        }
    }
    // No file name holds a NUL: what follows it must not be cut off.
    if (path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return path;
}

// An executable file is a program only in a format the kernel executes;
// anything else opens as a document.
bool is_program(const std::string &path) {
    struct stat status {};
    return !looked_up_in_vain(path) && stat(path.c_str(), &status) == 0 &&
           S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0 && is_executable_format(path);
}

// Why `path` cannot be opened, as a shell error number; 0 when it can.
DWORD open_error(const std::string &path) {
    struct stat status {};
    bool missed = looked_up_in_vain(path);
    if (!missed && stat(path.c_str(), &status) == 0) {
        return 0;
    }
    if (missed || errno == ENOENT) {
        std::string parent = path.substr(0, path.find_last_of('/') + 1);
        return stat(parent.c_str(), &status) == 0 ? SE_ERR_FNF : SE_ERR_PNF;
    }
    return shell_error_from_errno(errno, SE_ERR_FNF);
}

// "cmd.exe", the default target, in any letter case.
bool names_command_interpreter(WideView file) {
    return equals_ignoring_ascii_case(file, WIDE_LITERAL("cmd.exe"));
}

// The user's shell stands in for the command interpreter.
std::string user_shell() {
    const char *shell = std::getenv("SHELL");
    return shell != nullptr && shell[0] == '/' ? std::string(shell) : std::string("/bin/sh");
}

// A bare name is looked for in the working directory first, then on PATH.
// NoDefaultCurrentDirectoryInExePath is about programs: where it is set, a
// program of that name in the working directory is passed over, while a
// document there still opens.
ShellTarget classify_path(const std::string &path, const std::string &directory, bool bare) {
    std::string absolute = absolute_path(path, directory);
    DWORD error = open_error(absolute);
    bool program = error == 0 && is_program(absolute);
    bool passed_over = program && bare && !current_directory_searched();
    if (error == 0 && !passed_over) {
        return {program ? ShellTargetKind::program : ShellTargetKind::document, absolute, {}, 0};
    }
    if (bare) {
        if (std::optional<std::string> found = program_on_path(path)) {
            return {ShellTargetKind::program, *found, {}, 0};
        }
    }
    return {ShellTargetKind::document, absolute, {}, passed_over ? SE_ERR_FNF : error};
}

// A file URL names a local file or none; a URL of another kind opens in
// the handler for its scheme.
ShellTarget classify_url(WideView file, const std::string &scheme, const std::string &directory) {
    std::string url = bytes_from_utf16(file);
    if (scheme != "file") {
        return {ShellTargetKind::url, url, scheme, 0};
    }
    std::optional<std::string> path = file_url_path(url);
    if (!path) {
        return {ShellTargetKind::document, url, {}, ERROR_INVALID_NAME};
    }
    return path->empty() ? ShellTarget{ShellTargetKind::document, url, {}, SE_ERR_PNF}
                         : classify_path(*path, directory, false);
}

} // namespace

ShellTarget classify_target(WideView file, const std::string &directory) {
    std::optional<std::string> path = unix_path_of(file);
    std::optional<std::string> scheme = url_scheme(file);
    if (scheme && (!path || path->empty() || open_error(absolute_path(*path, directory)) != 0)) {
        return classify_url(file, *scheme, directory);
    }
    if (!path) {
        return {ShellTargetKind::document, bytes_from_utf16(file), {}, SE_ERR_PNF};
    }
    if (path->empty()) {
        return {ShellTargetKind::document, *path, {}, SE_ERR_FNF};
    }
    bool bare = file.find_first_of(WIDE_LITERAL("/\\:")) == WideView::npos;
    ShellTarget target = classify_path(*path, directory, bare);
    if (target.error == SE_ERR_FNF && names_command_interpreter(file)) {
        return {ShellTargetKind::interpreter, user_shell(), {}, 0};
    }
    return target;
}

std::optional<std::string> program_on_path(const std::string &name) {
    const char *value = std::getenv("PATH");
    std::string list = value == nullptr ? std::string() : std::string(value);
    std::size_t start = 0;
    while (value != nullptr && start <= list.size()) {
        std::size_t end = list.find(':', start);
        std::string entry = list.substr(start, end == std::string::npos ? end : end - start);
        std::string candidate = absolute_path(name, entry);
        if (is_program(candidate)) {
            return candidate;
        }
        start = end == std::string::npos ? list.size() + 1 : end + 1;
    }
    return std::nullopt;
}
