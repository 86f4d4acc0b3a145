// Linux backend, processes: process and thread handles, waiting for a
// process and its exit code, and CloseHandle for every kind of handle.
#include "platform/posix/errors.h"
#include "platform/posix/processes.h"
#include "platform/posix/runtime.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>

// Process and thread handles, and waiting for a process.

namespace {

using Clock = std::chrono::steady_clock;

void close_process(PosixHandle *self) {
    auto *process = static_cast<ProcessHandle *>(self);
    if (process->pidfd >= 0) {
        close(process->pidfd);
    }
    drop_hold(process->hold);
    std::free(process);
}

void close_thread(PosixHandle *self) {
    auto *thread = static_cast<ThreadHandle *>(self);
    drop_hold(thread->hold);
    std::free(thread);
}

// A signal N gives 128 + N, as a Unix shell reports it.
DWORD exit_code_of(const siginfo_t &info) {
    return info.si_code == CLD_EXITED ? static_cast<DWORD>(info.si_status)
                                      : 128 + static_cast<DWORD>(info.si_status);
}

// Reaps an ended child and keeps its code. A process that is not our child
// cannot be reaped here and its code is unknown: it counts as 0.
void collect_exit_code(ProcessHandle &process) {
    siginfo_t info{};
    int result = 0;
    do {
        result = waitid(P_PID, static_cast<id_t>(process.pid), &info, WEXITED);
    } while (result != 0 && errno == EINTR);
    process.exit_code = result == 0 ? exit_code_of(info) : 0;
    bool signalled = result == 0 && info.si_code != CLD_EXITED;
    process.ending_signal = signalled ? info.si_status : 0;
    process.ended = true;
}

// Milliseconds left until `deadline`, for poll.
int remaining_ms(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

bool pidfd_readable(int pidfd, int timeout_ms) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        pollfd entry{pidfd, POLLIN, 0};
        int ready = poll(&entry, 1, timeout_ms < 0 ? -1 : remaining_ms(deadline));
        if (ready >= 0 || errno != EINTR) {
            return ready > 0;
        }
    }
}

// Without a pidfd (the kernel ran out of descriptors) the child is polled.
bool child_ended(pid_t pid, int timeout_ms) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        siginfo_t info{};
        int result = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if ((result == 0 && info.si_pid != 0) || (result != 0 && errno != EINTR)) {
            return true;
        }
        if (timeout_ms >= 0 && Clock::now() >= deadline) {
            return false;
        }
        timespec pause{0, 5000000};
        nanosleep(&pause, nullptr);
    }
}

} // namespace

ProcessHandle *new_process_handle() {
    return static_cast<ProcessHandle *>(std::malloc(sizeof(ProcessHandle)));
}

ThreadHandle *new_thread_handle() {
    return static_cast<ThreadHandle *>(std::malloc(sizeof(ThreadHandle)));
}

HANDLE adopt_process(ProcessHandle *record, const SpawnedChild &child) {
    int pidfd = child.pidfd >= 0 ? child.pidfd : pidfd_open(child.pid, 0);
    DWORD pidfd_error = pidfd >= 0 ? ERROR_SUCCESS : error_from_errno(errno);
    *record = ProcessHandle{{HandleKind::process, close_process},
                            child.pid,
                            pidfd,
                            pidfd_error,
                            false,
                            0,
                            0,
                            child.hold};
    return record;
}

HANDLE adopt_thread(ThreadHandle *record, pid_t tid, const ChildHold &hold) {
    *record = ThreadHandle{{HandleKind::thread, close_thread}, tid, hold};
    return record;
}

ProcessHandle *process_of(HANDLE handle) {
    auto *process = handle_object<ProcessHandle>(handle, HandleKind::process);
    if (process == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return process;
}

bool wait_for_process(ProcessHandle &process, int timeout_ms) {
    if (process.ended) {
        return true;
    }
    // A held child that nobody put into a job would otherwise wait forever.
    release_child(process.hold);
    bool ended = process.pidfd >= 0 ? pidfd_readable(process.pidfd, timeout_ms)
                                    : child_ended(process.pid, timeout_ms);
    if (ended) {
        collect_exit_code(process);
    }
    return ended;
}

// WaitForSingleObject, GetExitCodeProcess and TerminateProcess on process
// handles.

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

// CloseHandle for every kind of handle.

BOOL CloseHandle(HANDLE object) {
    PosixHandle *handle = posix_handle(object);
    if (handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (handle->close != nullptr) {
        handle->close(handle);
    }
    return TRUE;
}
