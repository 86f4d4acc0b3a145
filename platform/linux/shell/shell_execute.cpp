// Linux backend, the shell's "open": ShellExecuteExW. Programs and scripts
// start directly, the default target's interpreter opens in a terminal
// window, documents and URLs open in the desktop's applications.
#include "platform/command_line.h"
#include "platform/linux/files/paths.h"
#include "platform/linux/process/processes.h"
#include "platform/linux/runtime/errors.h"
#include "platform/linux/runtime/windows_extras.h"
#include "platform/linux/shell/shell.h"
#include "platform/linux/text/utf.h"
#include "platform/shell_errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The shell's "open" of an executable file, started directly.

// Starts `arguments`[0] without any shell, with `arguments` and then
// `parameters` (may be null) split back into arguments, in `directory`
// (empty: the current one); with `new_session` in a session and process
// group of its own. A `waitable` child enters the waited job at its start
// and dies with this process. Returns 0 and the child in `child`, or the shell's error
// number.
DWORD start_program(std::vector<std::string> arguments, const WCHAR *parameters,
                    const std::string &directory, bool new_session, bool waitable,
                    SpawnedChild *child) {
    const std::string program = arguments[0];
    if (parameters != nullptr) {
        for (const WideString &argument : split_parameters(parameters)) {
            arguments.push_back(bytes_from_utf16(argument));
        }
    }
    int folder = -1;
    if (!directory.empty() && (folder = open_folder(directory.c_str())) < 0) {
        return shell_error_from_errno(errno, SE_ERR_ACCESSDENIED);
    }
    std::vector<char *> argv = pointers_to(arguments);
    // The shell hands a program no handles but the standard ones. One that
    // will be waited for is in the job and armed from its start.
    SpawnRequest request{.path = program.c_str(),
                         .image = -1,
                         .argv = argv.data(),
                         .directory = folder,
                         .standard_streams_only = true,
                         .new_session = new_session,
                         .nice = {},
                         .waited = waitable,
                         .armed = waitable,
                         .job = waitable ? waited_job_channel() : -1};
    int error = spawn_child(request, *child);
    if (folder >= 0) {
        close(folder);
    }
    return error != 0 ? shell_error_from_errno(error, SE_ERR_ACCESSDENIED) : 0;
}

// The terminal window in which the command interpreter of the default
// target opens.

// A desktop's own terminal and the option after which it takes the
// program to run with its arguments.
struct DesktopTerminal {
    std::string_view desktop;
    const char *program;
    const char *run_option;
};

constexpr DesktopTerminal DESKTOP_TERMINALS[] = {
    {"GNOME", "gnome-terminal", "--"}, {"KDE", "konsole", "-e"},
    {"XFCE", "xfce4-terminal", "-x"},  {"MATE", "mate-terminal", "-x"},
    {"LXQt", "qterminal", "-e"},       {"X-Cinnamon", "gnome-terminal", "--"},
};

bool is_set(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr && value[0] != 0;
}

// Whether `desktop` is one of the names in the ':'-separated `list`.
bool names_desktop(std::string_view list, std::string_view desktop) {
    while (!list.empty()) {
        std::size_t colon = list.find(':');
        if (list.substr(0, colon) == desktop) {
            return true;
        }
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return false;
}

// The command that opens `shell` in a terminal window of its own, as
// Windows opens the interpreter in a new console: in a graphical session
// (WAYLAND_DISPLAY or DISPLAY set), through x-terminal-emulator when it is
// on PATH, else through the terminal of the desktop named by
// XDG_CURRENT_DESKTOP. Nothing when there is no such window to open.
std::optional<std::vector<std::string>> terminal_window_command(const std::string &shell) {
    if (!is_set("WAYLAND_DISPLAY") && !is_set("DISPLAY")) {
        return std::nullopt;
    }
    // The system's chosen terminal takes -e and then the program.
    if (std::optional<std::string> chosen = program_on_path("x-terminal-emulator")) {
        return std::vector<std::string>{*chosen, "-e", shell};
    }
    const char *desktops = std::getenv("XDG_CURRENT_DESKTOP");
    for (const DesktopTerminal &terminal : DESKTOP_TERMINALS) {
        if (desktops == nullptr || !names_desktop(desktops, terminal.desktop)) {
            continue;
        }
        if (std::optional<std::string> found = program_on_path(terminal.program)) {
            return std::vector<std::string>{*found, terminal.run_option, shell};
        }
    }
    return std::nullopt;
}

// ShellExecuteExW itself.

// What hInstApp holds after a success: any value above 32.
constexpr ULONG_PTR OPENED = 33;

bool is_open_verb(const WCHAR *verb) {
    if (verb == nullptr || verb[0] == 0) {
        return true;
    }
    return equals_ignoring_ascii_case(verb, WIDE_LITERAL("open"));
}

// The Unix form of lpDirectory: empty when none is given; false when it
// names no directory.
bool working_directory(const WCHAR *given, std::string &directory) {
    if (given == nullptr || given[0] == 0) {
        return true;
    }
    std::optional<std::string> path = unix_path_of(given);
    struct stat status {};
    if (!path || stat(path->c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return false;
    }
    directory = *path;
    return true;
}

// Where the interpreter of the default target runs: in a terminal window
// of its own when one can be opened, else in the caller's terminal, in the
// command's own process group, so that it reads the terminal in the
// foreground; `shares_terminal` tells which.
DWORD open_interpreter(const ShellTarget &target, const SHELLEXECUTEINFOW &exec_info,
                       const std::string &directory, bool waitable, SpawnedChild *child,
                       bool &shares_terminal) {
    // A failure is about the shell, or the terminal window that opens it,
    // not the cmd.exe it stands in for; a shell that cannot be run fails
    // before a window would hide that.
    if (access(target.location.c_str(), X_OK) != 0) {
        int error = errno;
        name_failure_cause(target.location, {});
        return shell_error_from_errno(error, SE_ERR_ACCESSDENIED);
    }
    std::optional<std::vector<std::string>> window;
    if ((exec_info.fMask & SEE_MASK_NO_CONSOLE) == 0) {
        window = terminal_window_command(target.location);
    }
    shares_terminal = !window;
    std::vector<std::string> command = window ? *window : std::vector<std::string>{target.location};
    name_failure_cause(command[0], {});
    return start_program(command, exec_info.lpParameters, directory, !shares_terminal, waitable,
                         child);
}

// Opens the file; 0 or the shell's error number. The child, if any, goes
// to `child`.
DWORD open_file(const SHELLEXECUTEINFOW &exec_info, SpawnedChild *child, bool &shares_terminal) {
    if (!is_open_verb(exec_info.lpVerb)) {
        return SE_ERR_NOASSOC;
    }
    std::string directory;
    if (!working_directory(exec_info.lpDirectory, directory)) {
        return SE_ERR_PNF;
    }
    WideView file = exec_info.lpFile == nullptr ? WideView() : WideView(exec_info.lpFile);
    ShellTarget target = classify_target(file, directory);
    if (target.error != 0) {
        return target.error;
    }
    bool waitable = (exec_info.fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
    if (target.kind == ShellTargetKind::interpreter) {
        return open_interpreter(target, exec_info, directory, waitable, child, shares_terminal);
    }
    bool by_class = (exec_info.fMask & SEE_MASK_CLASSNAME) != 0;
    if (target.kind == ShellTargetKind::program && !by_class) {
        // As a console program that the shell opens gets a console of its
        // own, unless the caller's is asked for.
        bool new_session = (exec_info.fMask & SEE_MASK_NO_CONSOLE) == 0;
        return start_program({target.location}, exec_info.lpParameters, directory, new_session,
                             waitable, child);
    }
    // A desktop application takes files, not a parameter string.
    std::string entry;
    if (by_class && exec_info.lpClass != nullptr) {
        entry = bytes_from_utf16(exec_info.lpClass);
    }
    return open_in_application(target, entry, directory, waitable, child);
}

// An interpreter in the caller's terminal must never run on behind the
// command, in the background of that terminal: the command waits for it,
// ignoring Ctrl+C as it does in any wait, and ends with its code.
[[noreturn]] void wait_in_terminal(HANDLE process) {
    SetConsoleCtrlHandler(nullptr, TRUE);
    DWORD exit_code = 1;
    WaitForSingleObject(process, INFINITE);
    GetExitCodeProcess(process, &exit_code);
    ExitProcess(exit_code);
}

} // namespace

// SEE_MASK_FLAG_NO_UI, SEE_MASK_FLAG_DDEWAIT, nShow and hwnd have no
// meaning here: there are no dialogs, no DDE and no window states to
// choose. Without SEE_MASK_NOCLOSEPROCESS an interpreter that shares the
// caller's terminal is waited for here, and the process ends with its code.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW *exec_info) {
    // The handle's record is made before anything starts, so that a child
    // is never started without it.
    bool waitable = (exec_info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
    ProcessHandle *record = new_process_handle();
    SpawnedChild child;
    bool shares_terminal = false;
    DWORD error = record == nullptr ? SE_ERR_OOM : open_file(*exec_info, &child, shares_terminal);
    keep_failure_cause(error == 0 ? ERROR_SUCCESS : error_of_shell_number(error),
                       exec_info->lpFile);
    if (error == 0 && shares_terminal && !waitable) {
        wait_in_terminal(adopt_process(record, child));
    }
    bool keep_process = error == 0 && child.pid != 0 && waitable;
    exec_info->hProcess = keep_process ? adopt_process(record, child) : nullptr;
    if (!keep_process) {
        std::free(record);
        if (child.pidfd >= 0) {
            close(child.pidfd);
        }
    }
    exec_info->hInstApp =
        reinterpret_cast<HINSTANCE>(error == 0 ? OPENED : static_cast<ULONG_PTR>(error));
    if (error != 0) {
        SetLastError(error_of_shell_number(error));
        return FALSE;
    }
    return TRUE;
}
