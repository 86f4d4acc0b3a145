// Linux backend, processes: process and thread handles, waiting for a
// process and its exit code.
#include "platform/linux/process/processes.h"
#include "platform/linux/runtime/errors.h"
#include "platform/linux/runtime/runtime.h"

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

// The monotonic clock, read here: the standard clock reads it in the
// compiled part of the standard library, which the command does not link.
struct Clock {
    using time_point = std::chrono::steady_clock::time_point;

    static time_point now() {
        timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
    }
};

void close_process(HandleHeader *self) {
    auto *process = static_cast<ProcessHandle *>(self);
    if (process->pidfd >= 0) {
        close(process->pidfd);
    }
    if (process->job >= 0) {
        close(process->job);
    }
    std::free(process);
}

void close_thread(HandleHeader *self) {
    std::free(static_cast<ThreadHandle *>(self));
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

// The end of the process's pidfd, or of its job's channel, whose end is
// the watcher's (-1: none, which poll passes over). A wait without end
// reads no clock: its first reading would set up the clock's page of
// the system, three page faults.
ProcessWait pidfd_readable(int pidfd, int job, int timeout_ms) {
    Clock::time_point deadline =
        timeout_ms < 0 ? Clock::time_point() : Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        pollfd entries[2] = {{pidfd, POLLIN, 0}, {job, 0, 0}};
        int ready = poll(entries, 2, timeout_ms < 0 ? -1 : remaining_ms(deadline));
        if (ready > 0) {
            return entries[0].revents != 0 ? ProcessWait::ended : ProcessWait::unguarded;
        }
        if (ready == 0 || errno != EINTR) {
            return ProcessWait::timed_out;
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
    int pidfd = child.pidfd >= 0 ? child.pidfd : kernel::pidfd_open(child.pid, 0);
    DWORD pidfd_error = pidfd >= 0 ? ERROR_SUCCESS : error_from_errno(errno);
    *record = ProcessHandle{{HandleKind::process, close_process},
                            child.pid,
                            pidfd,
                            pidfd_error,
                            false,
                            0,
                            0,
                            child.job,
                            -1};
    return record;
}

HANDLE adopt_thread(ThreadHandle *record, pid_t tid, DWORD suspend_count) {
    *record = ThreadHandle{{HandleKind::thread, close_thread}, tid, suspend_count};
    return record;
}

ProcessHandle *process_of(HANDLE handle) {
    auto *process = handle_object<ProcessHandle>(handle, HandleKind::process);
    if (process == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return process;
}

ProcessWait wait_for_process(ProcessHandle &process, int timeout_ms) {
    if (process.ended) {
        return ProcessWait::ended;
    }
    ProcessWait outcome = process.pidfd >= 0
                              ? pidfd_readable(process.pidfd, process.job, timeout_ms)
                          : child_ended(process.pid, timeout_ms) ? ProcessWait::ended
                                                                 : ProcessWait::timed_out;
    if (outcome == ProcessWait::ended) {
        collect_exit_code(process);
    }
    // Nothing would kill it with this process any more: it ends now, and a
    // later wait sees it end.
    if (outcome == ProcessWait::unguarded) {
        kernel::pidfd_send_signal(process.pidfd, SIGKILL);
        close(process.job);
        process.job = -1;
    }
    return outcome;
}

// WaitForSingleObject, MsgWaitForMultipleObjects, GetExitCodeProcess and
// TerminateProcess on process handles.

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    ProcessHandle *process = process_of(handle);
    if (process == nullptr) {
        return WAIT_FAILED;
    }
    // Longer finite waits than poll can express are cut to its longest.
    int timeout_ms = milliseconds == INFINITE ? -1
                     : milliseconds > INT_MAX ? INT_MAX
                                              : static_cast<int>(milliseconds);
    ProcessWait outcome = wait_for_process(*process, timeout_ms);
    if (outcome == ProcessWait::unguarded) {
        SetLastError(ERROR_PROCESS_ABORTED);
        return WAIT_FAILED;
    }
    return outcome == ProcessWait::ended ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

// No thread here has a message queue, so no input ever ends the wait: for
// one handle it is that of WaitForSingleObject.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE *handles, BOOL wait_all,
                                DWORD milliseconds, DWORD /*wake_mask*/) {
    if (count != 1 || handles == nullptr || wait_all != FALSE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return WaitForSingleObject(handles[0], milliseconds);
}

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exit_code) {
    ProcessHandle *process = process_of(handle);
    if (process == nullptr) {
        return FALSE;
    }
    if (wait_for_process(*process, 0) != ProcessWait::ended) {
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
// `exit_code`.
BOOL TerminateProcess(HANDLE handle, UINT /*exit_code*/) {
    ProcessHandle *process = process_of(handle);
    if (process == nullptr) {
        return FALSE;
    }
    // A reaped child's pid may be another process's by now.
    if (process->ended && process->pidfd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    int result = process->pidfd >= 0 ? kernel::pidfd_send_signal(process->pidfd, SIGKILL)
                                     : kill(process->pid, SIGKILL);
    if (result != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}
