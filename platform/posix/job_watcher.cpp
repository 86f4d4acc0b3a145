// Linux backend: the watcher of a kill-on-close job, and the hand-over of
// a process to it.
#include "platform/posix/job_watcher.h"

#include "platform/posix/process_error.h"
#include "platform/posix/process_handle.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// More processes than a job of this command ever holds.
constexpr int MAX_WATCHED = 64;

constexpr char HELD = 'h';
constexpr char FULL = 'f';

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

// A pidfd received on `channel`, -1 when none came; 0 at its end.
int receive_pidfd(int channel, int flags) {
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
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

void watch_process(Watched &watched, int channel, int pidfd) {
    bool room = watched.count < 2 + MAX_WATCHED;
    if (room) {
        watched.entries[watched.count++] = {pidfd, POLLIN, 0};
    } else {
        close(pidfd);
    }
    char answer = room ? HELD : FULL;
    (void)!send(channel, &answer, 1, MSG_NOSIGNAL);
}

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

} // namespace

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
            if (pidfd > 0) {
                watch_process(watched, channel, pidfd);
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
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &pidfd, sizeof pidfd);
    ssize_t sent = 0;
    do {
        sent = sendmsg(channel, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent != 1) {
        return error_from_errno(errno);
    }
    char answer = 0;
    ssize_t count = 0;
    do {
        count = recv(channel, &answer, 1, 0);
    } while (count < 0 && errno == EINTR);
    if (count != 1) {
        // A watcher that is gone can hold nothing.
        return count == 0 ? ERROR_NO_PROC_SLOTS : error_from_errno(errno);
    }
    return answer == HELD ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}
