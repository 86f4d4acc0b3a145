// Linux backend, the entry: converts argv to UTF-16, as the Windows
// runtime prepares it, and calls wmain.
#include "launcher/entry.h"
#include "platform/linux/entry/fatal_end.h"
#include "platform/linux/process/processes.h"
#include "platform/linux/text/utf.h"

#include <fcntl.h>
#include <signal.h>

#include <cerrno>

#include <new>

namespace {

// The environment argument, which wmain does not read: converting the
// real one would cost more than the rest of a short launch.
WCHAR *no_environment[] = {nullptr};

// A standard stream that the caller closed is opened on /dev/null, so that
// no descriptor of the command's own (a pipe to a child, a job's channel)
// can take its number and be read or written as that stream. Each open
// takes the lowest free number, which is the closed one.
void open_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            open("/dev/null", O_RDWR);
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    open_closed_standard_streams();
    // A SIGCHLD ignored by whoever started the command would let the kernel
    // discard each child's exit status before the wait could read it.
    signal(SIGCHLD, SIG_DFL);
    // A standard container of this layer that runs out of memory asks this
    // handler; its service has started nothing by then, so the command ends
    // there with the message rather than abort.
    std::set_new_handler(exit_for_lack_of_memory);
    WCHAR **wide_argv = utf16_vector(argv, static_cast<std::size_t>(argc));
    if (wide_argv == nullptr) {
        exit_for_lack_of_memory();
    }
    remember_command_arguments(argv, wide_argv, static_cast<std::size_t>(argc));
    return wmain(argc, wide_argv, no_environment);
}
