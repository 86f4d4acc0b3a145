// Linux backend: WaitForSingleObject, GetExitCodeProcess and
// TerminateProcess on process handles.
#include "platform/posix/exit.h"
#include "platform/posix/process_handle.h"

#include <signal.h>

#include <climits>

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    ProcessHandle *process = process_of(handle);
    if (process == nullptr) {
        return WAIT_FAILED;
    }
    // Longer finite waits than poll can express are cut to its longest.
    int timeout_ms = milliseconds == INFINITE ? -1
                     : milliseconds > INT_MAX ? INT_MAX
                                              : static_cast<int>(milliseconds);
    return wait_for_process(*process, timeout_ms) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exit_code) {
    ProcessHandle *process = process_of(handle);
    if (process == nullptr) {
        return FALSE;
    }
    if (!wait_for_process(*process, 0)) {
        *exit_code = STILL_ACTIVE;
        return TRUE;
    }
    *exit_code = process->exit_code;
    // The user's Ctrl+C or Ctrl+\ ended the child: a command that passes its
    // code on ends by the same signal, so that a calling shell stops too.
    if (process->ending_signal == SIGINT || process->ending_signal == SIGQUIT) {
        relay_signal_at_exit(process->ending_signal);
    }
    return TRUE;
}

// A process ends here only by SIGKILL, so its exit code is 128 + 9, not
// `exit_code`. A held child ends without executing anything.
BOOL TerminateProcess(HANDLE handle, UINT /*exit_code*/) {
    ProcessHandle *process = process_of(handle);
    if (process == nullptr) {
        return FALSE;
    }
    drop_hold(process->hold);
    // A reaped child's pid may be another process's by now.
    if (process->ended && process->pidfd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    int result = process->pidfd >= 0 ? pidfd_send_signal(process->pidfd, SIGKILL, nullptr, 0)
                                     : kill(process->pid, SIGKILL);
    if (result != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}
