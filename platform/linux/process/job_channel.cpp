// Linux backend, jobs: pidfds sent to the watcher and received by it.
#include "platform/linux/process/job_channel.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {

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

} // namespace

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
