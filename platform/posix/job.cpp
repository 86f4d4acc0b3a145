// Linux backend: job objects and Ctrl+C. A kill-on-close job kills its
// processes when its handle closes, which at the latest happens when this
// process ends, however it ends; its watcher does the killing.
#include "platform/posix/handles.h"
#include "platform/posix/job_watcher.h"
#include "platform/posix/process_error.h"
#include "platform/posix/process_handle.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// The kernel closes `alive_write` when the job's last handle goes, even on
// SIGKILL; the watcher reads the other end and sees the end of file.
// Processes reach the watcher on `channel`.
struct JobHandle : PosixHandle {
    DWORD limit_flags;
    int alive_write;
    int channel;
};

void close_job(PosixHandle *self) {
    auto *job = static_cast<JobHandle *>(self);
    close(job->alive_write);
    close(job->channel);
    std::free(job);
}

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

void close_pair(int pair[2]) {
    close(pair[0]);
    close(pair[1]);
}

} // namespace

// Security attributes and a name have no meaning here: nothing outside this
// process can open the job. Everything the job needs, its watcher included,
// is made here, so that a job that exists can hold what it is given.
HANDLE CreateJobObjectA(LPSECURITY_ATTRIBUTES /*job_attributes*/, LPCSTR /*name*/) {
    int alive[2];
    int channel[2];
    if (pipe2(alive, O_CLOEXEC) != 0) {
        SetLastError(error_from_errno(errno));
        return nullptr;
    }
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel) != 0) {
        SetLastError(error_from_errno(errno));
        close_pair(alive);
        return nullptr;
    }
    auto *job = static_cast<JobHandle *>(std::malloc(sizeof(JobHandle)));
    pid_t watcher = job == nullptr ? -1 : fork();
    if (watcher == 0) {
        watch_job(alive[0], channel[1]);
    }
    if (watcher < 0) {
        SetLastError(job == nullptr ? ERROR_NOT_ENOUGH_MEMORY : error_of_process_start(errno));
        std::free(job);
        close_pair(alive);
        close_pair(channel);
        return nullptr;
    }
    close(alive[0]);
    close(channel[1]);
    *job = JobHandle{{HandleKind::job, close_job}, 0, alive[1], channel[0]};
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
    if ((job->limit_flags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) != 0) {
        // An ended process cannot be watched safely, nor one without a
        // pidfd; Windows refuses an ended process in the same way.
        if (process->ended || process->pidfd < 0) {
            return fail(process->ended ? ERROR_ACCESS_DENIED : process->pidfd_error);
        }
        DWORD refusal = hand_to_watcher(job->channel, process->pidfd);
        if (refusal != ERROR_SUCCESS) {
            return fail(refusal);
        }
    }
    // A child held until the job has it may execute its program now.
    int error = release_child(process->hold);
    return error == 0 ? TRUE : fail(error_of_process_start(error));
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
