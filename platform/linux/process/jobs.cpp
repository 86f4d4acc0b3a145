// Linux backend, jobs: job objects, each with its watcher (watcher.h), a
// process of its own, that kills a kill-on-close job's processes when its
// last handle closes, which at the latest happens when this process ends,
// however it ends.
#include "platform/linux/process/job_channel.h"
#include "platform/linux/process/processes.h"
#include "platform/linux/process/watcher.h"
#include "platform/linux/runtime/errors.h"
#include "platform/linux/runtime/runtime.h"
#include "platform/linux/runtime/system_calls.h"
#include "platform/linux/runtime/windows_extras.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// The kernel closes `alive_write` when the job's last handle goes, even on
// SIGKILL; the watcher reads the other end and sees the end of file.
// Processes reach the watcher on `channel`.
struct JobHandle : HandleHeader {
    DWORD limit_flags;
    int alive_write;
    int channel;
};

// The job that children started to be waited for enter at their start.
JobHandle *waited_job = nullptr;

void close_job(HandleHeader *self) {
    auto *job = static_cast<JobHandle *>(self);
    if (waited_job == job) {
        waited_job = nullptr;
    }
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
// is made here, so that a job that exists can hold what it is given; it is
// returned only once the watcher can no longer be reached by a signal or a
// kill by this command's name: a watcher that has to name itself is waited
// for.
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
    pid_t watcher = job == nullptr ? -1 : start_watcher(alive[0], channel[1]);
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
    if ((job->limit_flags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) != 0) {
        waited_job = job;
    } else if (waited_job == job) {
        waited_job = nullptr;
    }
    return TRUE;
}

int waited_job_channel() {
    return waited_job == nullptr ? -1 : waited_job->channel;
}

int enter_job(int channel) {
    int pidfd = kernel::pidfd_open(getpid(), 0);
    // The pidfd closes with the exec.
    return pidfd < 0 ? errno : send_pidfd(channel, pidfd);
}

// Only the process itself is in the job: the processes it starts always
// break away, which is what JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK asks for.
// One that entered the job at its start is there already. The process
// keeps a copy of the job's channel, whose end shows the watcher's.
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
    if (process->job_entered != job->channel) {
        // An ended process cannot be watched safely, nor one without a
        // pidfd; Windows refuses an ended process in the same way.
        if (process->ended || process->pidfd < 0) {
            return fail(process->ended ? ERROR_ACCESS_DENIED : process->pidfd_error);
        }
        int error = send_pidfd(job->channel, process->pidfd);
        if (error != 0) {
            return fail(error_of_process_start(error));
        }
    }
    if (process->job < 0 && (process->job = fcntl(job->channel, F_DUPFD_CLOEXEC, 3)) < 0) {
        return fail(error_from_errno(errno));
    }
    return TRUE;
}
