// Linux backend: ShellExecuteExW, the shell's "open": programs start
// directly, documents and URLs open in the desktop's applications.
#include "platform/posix/paths.h"
#include "platform/posix/process_handle.h"
#include "platform/posix/shell_desktop.h"
#include "platform/posix/shell_interpreter.h"
#include "platform/posix/shell_program.h"
#include "platform/posix/shell_target.h"
#include "platform/posix/utf.h"
#include "platform/shell_errors.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// What hInstApp holds after a success: any value above 32.
constexpr ULONG_PTR OPENED = 33;

bool is_open_verb(const WCHAR *verb) {
    if (verb == nullptr || verb[0] == 0) {
        return true;
    }
    WideView text(verb);
    if (text.size() != 4) {
        return false;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        WCHAR unit = text[i] >= 'A' && text[i] <= 'Z' ? WCHAR(text[i] + 32) : text[i];
        if (unit != WIDE_LITERAL("open")[i]) {
            return false;
        }
    }
    return true;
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
    std::optional<std::vector<std::string>> window;
    if ((exec_info.fMask & SEE_MASK_NO_CONSOLE) == 0) {
        window = terminal_window_command(target.location);
    }
    shares_terminal = !window;
    std::vector<std::string> command = window ? *window : std::vector<std::string>{target.location};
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
    return open_in_application(target, entry, directory, waitable, &child->pid);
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
