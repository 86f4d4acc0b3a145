// Linux backend, jobs: job objects and the watcher, a process of
// its own, that kills a kill-on-close job's processes when its last handle
// closes, which at the latest happens when this process ends, however it
// ends.
#include "platform/linux/process/processes.h"
#include "platform/linux/runtime/errors.h"
#include "platform/linux/runtime/runtime.h"
#include "platform/linux/runtime/system_calls.h"
#include "platform/linux/runtime/windows_extras.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Starts the watcher (below), whose side of the job is `alive_read` and
// `channel`: its pid, or -1 with errno set. It is born with its own name
// and command line, so that no kill by this command's name reaches it from
// its first instruction on.
pid_t start_watcher(int alive_read, int channel);

// Sends `pidfd` to the watcher on `channel`: 0 once it is on its way, or
// the errno of the failure, EAGAIN when the watcher takes no more. The
// watcher needs no time to take it: one still on its way when the job
// closes is killed too.
int send_pidfd(int channel, int pidfd);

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

// The watcher of a kill-on-close job, a process of its own made with
// the job, before anything is assigned to it. It holds a pidfd
// for each process assigned to the job and kills them all when the job's
// last handle closes, which at the latest happens when this process ends,
// however it ends.

namespace {

// The watcher's name and command line: neither holds the command's name,
// so that a kill by that name (killall, pkill, pkill -f) ends the command
// and the watcher kills what the job holds.
constexpr char WATCHER_NAME[] = "kill-on-close";

// More processes than a job of this command ever holds; more wait in the
// channel, held all the same, until there is room.
constexpr int MAX_WATCHED = 64;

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

// The bounds of this process's argument strings, fields 48 and 49 of its
// stat line, the same in a fork of it; false when they cannot be read.
bool stat_argument_area(unsigned long &start, unsigned long &end) {
    char line[1024];
    int fd = kernel::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    ssize_t count = fd < 0 ? -1 : read(fd, line, sizeof line - 1);
    if (fd >= 0) {
        close(fd);
    }
    if (count <= 0) {
        return false;
    }
    line[count] = 0;
    // The fields after the name, which may hold blanks, begin with the
    // third.
    char *field = std::strrchr(line, ')');
    unsigned long bounds[2] = {};
    for (int number = 2; field != nullptr && number < 49; ++number) {
        field = std::strchr(field + 1, ' ');
        if (field != nullptr && number >= 47) {
            bounds[number - 47] = std::strtoul(field + 1, nullptr, 10);
        }
    }
    start = bounds[0];
    end = bounds[1];
    return field != nullptr && start != 0 && end > start;
}

// Known from the command's own arguments, the bounds need no reading of
// the stat line, which costs more than the rest of the naming.
bool argument_area(unsigned long &start, unsigned long &end) {
    return command_argument_area(start, end) || stat_argument_area(start, end);
}

// The writes that make the command line read as the watcher's name: the
// name and its NUL at the start of the arguments, and a last byte that is
// not NUL, after which the kernel shows them only up to their first NUL.
// It points into itself, so it is never copied.
struct NameWrites {
    char name[sizeof WATCHER_NAME] = {};
    char mark = '.';
    iovec local[2] = {};
    iovec remote[2] = {};
    unsigned long count = 0;

    NameWrites() = default;
    NameWrites(const NameWrites &) = delete;
    NameWrites &operator=(const NameWrites &) = delete;
};

// False when the arguments cannot be found.
bool plan_name_writes(NameWrites &writes) {
    unsigned long start = 0;
    unsigned long end = 0;
    if (!argument_area(start, end)) {
        return false;
    }
    std::size_t length = std::min(sizeof WATCHER_NAME, static_cast<std::size_t>(end - start));
    std::memcpy(writes.name, WATCHER_NAME, length - 1);
    writes.local[0] = {writes.name, length};
    writes.remote[0] = {reinterpret_cast<void *>(start), length};
    writes.local[1] = {&writes.mark, 1};
    writes.remote[1] = {reinterpret_cast<void *>(end - 1), 1};
    writes.count = start + length < end ? 2 : 1;
    return true;
}

// Exchanges the bytes of the argument area with those of the plan: once
// to wear the watcher's command line, once more to give it back.
void swap_arguments(NameWrites &writes) {
    for (unsigned long i = 0; i < writes.count; ++i) {
        auto *area = static_cast<char *>(writes.remote[i].iov_base);
        auto *plan = static_cast<char *>(writes.local[i].iov_base);
        std::swap_ranges(area, area + writes.local[i].iov_len, plan);
    }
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

// The next pidfd waiting on `channel`: -1 when none is there, 0 at its
// end. A message without one is passed over, and so is an error that the
// socket reports once (a reset), which comes before what is still queued.
int receive_pidfd(int channel) {
    for (;;) {
        DescriptorMessage incoming;
        msghdr &message = incoming.message;
        ssize_t count = recvmsg(channel, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (count == 0) {
            return 0;
        }
        if (count < 0) {
            if (errno == EINTR || errno == ECONNRESET) {
                continue;
            }
            return -1;
        }
        cmsghdr *header = CMSG_FIRSTHDR(&message);
        if (header != nullptr && header->cmsg_type == SCM_RIGHTS) {
            int pidfd = -1;
            std::memcpy(&pidfd, CMSG_DATA(header), sizeof pidfd);
            return pidfd;
        }
    }
}

// The watcher's side: the end of file on `alive_read` is the job's close;
// the pidfds arrive on the socket `channel`.
[[noreturn]] void watch_job(int alive_read, int channel);

struct Watched {
    pollfd entries[2 + MAX_WATCHED];
    int count = 2; // the job's end and the channel come first
};

// The job has closed: every process it holds is killed, those still on the
// way included. Once the channel is shut, no process can enter any more:
// one that tries fails before it executes anything. The pidfds make sure
// that a process that later got the same pid is never hit.
[[noreturn]] void kill_all(Watched &watched, int channel) {
    shutdown(channel, SHUT_RD);
    for (int pidfd = 0; (pidfd = receive_pidfd(channel)) > 0;) {
        kernel::pidfd_send_signal(pidfd, SIGKILL);
    }
    for (int i = 2; i < watched.count; ++i) {
        kernel::pidfd_send_signal(watched.entries[i].fd, SIGKILL);
    }
    _exit(0);
}

// The watcher is born with its name, its command line and every catchable
// signal blocked, so that none ever acts on it: the command takes all
// three for the moment of the fork (with its signals blocked, nothing of
// its own reads its arguments meanwhile). A process group of its own keeps
// a kill of the command's group away from it; both sides set it, so that
// it holds whichever runs first.
pid_t start_watcher(int alive_read, int channel) {
    NameWrites writes;
    bool planned = plan_name_writes(writes);
    char own_name[16] = {};
    prctl(PR_GET_NAME, own_name);
    prctl(PR_SET_NAME, WATCHER_NAME);
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &previous);
    if (planned) {
        swap_arguments(writes);
    }
    pid_t watcher = fork();
    if (watcher == 0) {
        watch_job(alive_read, channel);
    }
    int error = errno;
    if (planned) {
        swap_arguments(writes);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    prctl(PR_SET_NAME, own_name);
    if (watcher > 0) {
        setpgid(watcher, watcher);
    }
    errno = error;
    return watcher;
}

void watch_job(int alive_read, int channel) {
    setpgid(0, 0);
    alive_read = above_streams(alive_read);
    channel = above_streams(channel);
    keep_only(alive_read, channel);
    Watched watched;
    watched.entries[0] = {alive_read, POLLIN, 0};
    watched.entries[1] = {channel, POLLIN, 0};
    for (;;) {
        watched.entries[1].events = watched.count < 2 + MAX_WATCHED ? POLLIN : 0;
        if (poll(watched.entries, static_cast<nfds_t>(watched.count), -1) < 0) {
            continue;
        }
        if (watched.entries[0].revents != 0) {
            kill_all(watched, channel);
        }
        if (watched.entries[1].revents != 0) {
            int pidfd = receive_pidfd(channel);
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

int send_pidfd(int channel, int pidfd) {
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
        return 0;
    }
    // A watcher that is gone, or has shut the channel, holds nothing more.
    return errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN ? EAGAIN : errno;
}

} // namespace
