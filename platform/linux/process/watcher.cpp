// Linux backend, jobs: the watcher's process and its kill loop.
#include "platform/linux/process/watcher.h"

#include "platform/linux/process/job_channel.h"
#include "platform/linux/process/watcher_name.h"
#include "platform/linux/runtime/runtime.h"
#include "platform/linux/runtime/system_calls.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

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

// The watcher's side: the end of file on `alive_read` is the job's close;
// the pidfds arrive on the socket `channel`.
[[noreturn]] void watch_job(int alive_read, int channel) {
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

} // namespace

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
