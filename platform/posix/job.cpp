// Linux backend: job objects and Ctrl+C. A kill-on-close job kills its
// processes when its handle closes, which at the latest happens when this
// process ends, however it ends.
#include "platform/posix/handles.h"
#include "platform/posix/process_error.h"
#include "platform/posix/process_handle.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// The kernel closes `alive_write` when the job's last handle goes, even on
// SIGKILL; every watcher reads the other end and sees the end of file.
struct JobHandle : PosixHandle {
    DWORD limit_flags;
    int alive_read;
    int alive_write;
};

void close_job(PosixHandle *self) {
    auto *job = static_cast<JobHandle *>(self);
    close(job->alive_read);
    close(job->alive_write);
    std::free(job);
}

// `fd`, moved above the standard streams when it is one of them (the
// command may have been started with a standard stream closed).
int above_streams(int fd) {
    return fd > 2 ? fd : fcntl(fd, F_DUPFD, 3);
}

// Closes the descriptors from `first` to `last`; none when the range is
// empty, as it is between neighbours.
void close_between(unsigned first, unsigned last) {
    if (first <= last) {
        close_range(first, last, 0);
    }
}

// Keeps only standard streams to /dev/null and the descriptors `a` and `b`,
// both above the standard streams.
void keep_only(int a, int b) {
    int null_device = open("/dev/null", O_RDWR);
    for (int stream = 0; stream <= 2; ++stream) {
        dup2(null_device, stream);
    }
    auto low = static_cast<unsigned>(std::min(a, b));
    auto high = static_cast<unsigned>(std::max(a, b));
    close_between(3, low - 1);
    close_between(low + 1, high - 1);
    close_between(high + 1, ~0U);
}

// The watcher of one process, in a session of its own so that no signal
// for the command's terminal or group reaches it. It ends with the process,
// or kills the process when the job closes. The pidfd makes sure that a
// process that later got the same pid is never hit.
[[noreturn]] void watch(int alive_read, int pidfd) {
    setsid();
    alive_read = above_streams(alive_read);
    pidfd = above_streams(pidfd);
    keep_only(alive_read, pidfd);
    pollfd entries[2] = {{alive_read, POLLIN, 0}, {pidfd, POLLIN, 0}};
    for (;;) {
        if (poll(entries, 2, -1) < 0 && errno == EINTR) {
            continue;
        }
        if (entries[0].revents != 0) {
            pidfd_send_signal(pidfd, SIGKILL, nullptr, 0);
        }
        _exit(0);
    }
}

} // namespace

// Security attributes and a name have no meaning here: nothing outside this
// process can open the job.
HANDLE CreateJobObjectA(LPSECURITY_ATTRIBUTES /*job_attributes*/, LPCSTR /*name*/) {
    int alive[2];
    if (pipe2(alive, O_CLOEXEC) != 0) {
        SetLastError(error_from_errno(errno));
        return nullptr;
    }
    auto *job = static_cast<JobHandle *>(std::malloc(sizeof(JobHandle)));
    if (job == nullptr) {
        close(alive[0]);
        close(alive[1]);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    *job = JobHandle{{HandleKind::job, close_job}, 0, alive[0], alive[1]};
    return job;
}

// Only the limit flags mean something here; the limits apply to processes
// assigned after they are set.
BOOL SetInformationJobObject(HANDLE job_handle, JOBOBJECTINFOCLASS info_class, LPVOID info,
                             DWORD info_length) {
    auto *job = handle_object<JobHandle>(job_handle, HandleKind::job);
    if (job == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (info_class != JobObjectExtendedLimitInformation || info == nullptr ||
        info_length != sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    job->limit_flags =
        static_cast<JOBOBJECT_EXTENDED_LIMIT_INFORMATION *>(info)->BasicLimitInformation.LimitFlags;
    return TRUE;
}

// Only the process itself is in the job: the processes it starts always
// break away, which is what JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK asks for.
BOOL AssignProcessToJobObject(HANDLE job_handle, HANDLE process_handle) {
    auto *job = handle_object<JobHandle>(job_handle, HandleKind::job);
    ProcessHandle *process = process_of(process_handle);
    if (job == nullptr || process == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if ((job->limit_flags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) == 0) {
        return TRUE;
    }
    // An ended process cannot be watched safely, nor one without a pidfd;
    // Windows refuses an ended process in the same way.
    if (process->ended || process->pidfd < 0) {
        SetLastError(process->ended ? ERROR_ACCESS_DENIED : process->pidfd_error);
        return FALSE;
    }
    pid_t watcher = fork();
    if (watcher < 0) {
        SetLastError(error_of_process_start(errno));
        return FALSE;
    }
    if (watcher == 0) {
        watch(job->alive_read, process->pidfd);
    }
    // A child held until the watcher has it may execute its program now.
    int error = release_child(process->hold);
    if (error != 0) {
        SetLastError(error_of_process_start(error));
        return FALSE;
    }
    return TRUE;
}

// The command never installs a handler of its own, only the null one that
// ignores Ctrl+C (SIGINT), or restores its default effect.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
    if (handler != nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    struct sigaction action {};
    action.sa_handler = add ? SIG_IGN : SIG_DFL;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGINT, &action, nullptr) == 0 ? TRUE : FALSE;
}
