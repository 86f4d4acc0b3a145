// Linux backend: WaitForSingleObject and GetExitCodeProcess on process
// handles.
#include "platform/posix/process_handle.h"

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
    *exit_code = wait_for_process(*process, 0) ? process->exit_code : STILL_ACTIVE;
    return TRUE;
}
