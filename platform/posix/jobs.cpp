// Linux backend, jobs: job objects and the watcher, a process of
// its own, that kills a kill-on-close job's processes when its last handle
// closes, which at the latest happens when this process ends, however it
// ends.
#include "platform/posix/errors.h"
#include "platform/posix/processes.h"
#include "platform/posix/runtime.h"
#include "platform/posix/windows_extras.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The watcher's side: the end of file on `alive_read` is the job's close;
// the pidfds arrive on the socket `channel`. Never returns.
[[noreturn]] void watch_job(int alive_read, int channel);

// Hands `pidfd` to the watcher on `channel`: ERROR_SUCCESS once it is on
// its way, or the Windows error of the failure. The watcher needs no time
// to take it: one still on its way when the job closes is killed too.
DWORD hand_to_watcher(int channel, int pidfd);

// More processes than a job of this command ever holds.
constexpr int MAX_WATCHED = 64;

// The kernel closes `alive_write` when the job's last handle goes, even on
// SIGKILL; the watcher reads the other end and sees the end of file.
// Processes reach the watcher on `channel`; `watched` counts them, so that
// the watcher always has room for the next.
struct JobHandle : PosixHandle {
    DWORD limit_flags;
    int alive_write;
    int channel;
    int watched;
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
    *job = JobHandle{{HandleKind::job, close_job}, 0, alive[1], channel[0], 0};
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
        if (job->watched == MAX_WATCHED) {
            return fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        DWORD refusal = hand_to_watcher(job->channel, process->pidfd);
        if (refusal != ERROR_SUCCESS) {
            return fail(refusal);
        }
        ++job->watched;
    }
    // A child held until the job has it may execute its program now.
    int error = release_child(process->hold);
    return error == 0 ? TRUE : fail(error_of_process_start(error));
}

// The watcher of a kill-on-close job, a process of its own made with
// the job, before anything is assigned to it. It holds a pidfd
// for each process assigned to the job and kills them all when the job's
// last handle closes, which at the latest happens when this process ends,
// however it ends.

namespace {

// `fd`, moved above the standard streams when it is one of them (the
// command may have been started with a standard stream closed).
int above_streams(int fd) {
    return fd > 2 ? fd : fcntl(fd, F_DUPFD, 3);
}

// Keeps only standard streams to /dev/null and the descriptors `a` and `b`,
// both above the standard streams.
void keep_only(int a, int b) {
    int null_device = open("/dev/null", O_RDWR);
    for (int stream = 0; stream <= 2; ++stream) {
        dup2(null_device, stream);
    }
    close_descriptors_except({a, b});
}

// What the channel carries: one byte, with room for one descriptor. It
// points into itself, so it is never copied.
struct DescriptorMessage {
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};

    DescriptorMessage() {
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
    DescriptorMessage(const DescriptorMessage &) = delete;
    DescriptorMessage &operator=(const DescriptorMessage &) = delete;
};

// A pidfd received on `channel`, -1 when none came; 0 at its end.
int receive_pidfd(int channel, int flags) {
    DescriptorMessage incoming;
    msghdr &message = incoming.message;
    ssize_t count = recvmsg(channel, &message, flags | MSG_CMSG_CLOEXEC);
    if (count <= 0) {
        return count == 0 ? 0 : -1;
    }
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    if (header == nullptr || header->cmsg_type != SCM_RIGHTS) {
        return -1;
    }
    int pidfd = -1;
    std::memcpy(&pidfd, CMSG_DATA(header), sizeof pidfd);
    return pidfd;
}

struct Watched {
    pollfd entries[2 + MAX_WATCHED];
    int count = 2; // the job's end and the channel come first
};

// The job has closed: every process it holds is killed, those still on the
// way included. The pidfds make sure that a process that later got the
// same pid is never hit.
[[noreturn]] void kill_all(Watched &watched, int channel) {
    for (int pidfd = 0; (pidfd = receive_pidfd(channel, MSG_DONTWAIT)) > 0;) {
        pidfd_send_signal(pidfd, SIGKILL, nullptr, 0);
    }
    for (int i = 2; i < watched.count; ++i) {
        pidfd_send_signal(watched.entries[i].fd, SIGKILL, nullptr, 0);
    }
    _exit(0);
}

// In a session of its own, so that no signal for the command's terminal or
// group reaches it.
void watch_job(int alive_read, int channel) {
    setsid();
    alive_read = above_streams(alive_read);
    channel = above_streams(channel);
    keep_only(alive_read, channel);
    Watched watched;
    watched.entries[0] = {alive_read, POLLIN, 0};
    watched.entries[1] = {channel, POLLIN, 0};
    for (;;) {
        if (poll(watched.entries, static_cast<nfds_t>(watched.count), -1) < 0) {
            continue;
        }
        if (watched.entries[0].revents != 0) {
            kill_all(watched, channel);
        }
        if (watched.entries[1].revents != 0) {
            int pidfd = receive_pidfd(channel, 0);
            // The job sends no more than MAX_WATCHED, so there is room.
            if (pidfd > 0) {
                watched.entries[watched.count++] = {pidfd, POLLIN, 0};
            } else if (pidfd == 0) {
                watched.entries[1].fd = -1;
            }
        }
        // An ended process needs no watching.
        for (int i = 2; i < watched.count; ++i) {
            if (watched.entries[i].revents != 0) {
                close(watched.entries[i].fd);
                watched.entries[i--] = watched.entries[--watched.count];
            }
        }
    }
}

DWORD hand_to_watcher(int channel, int pidfd) {
    DescriptorMessage outgoing;
    msghdr &message = outgoing.message;
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &pidfd, sizeof pidfd);
    ssize_t sent = 0;
    do {
        sent = sendmsg(channel, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent == 1) {
        return ERROR_SUCCESS;
    }
    // A watcher that is gone can hold nothing.
    return errno == EPIPE ? ERROR_NO_PROC_SLOTS : error_from_errno(errno);
}

} // namespace
