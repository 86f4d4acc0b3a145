// Linux backend: the machine in an image's header is that of its ELF
// header, with the Windows number of the same machine.
#include "platform/linux/files/paths.h"
#include "platform/linux/process/processes.h"
#include "platform/linux/runtime/system_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Not blocking, so that a FIFO of that name is never waited on.
WORD image_header_machine(LPCWSTR file) {
    std::optional<std::string> path = unix_path_of(file);
    if (!path) {
        return 0;
    }
    int fd = kernel::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return 0;
    }
    struct stat status {};
    WORD machine = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? image_machine(fd) : 0;
    close(fd);
    return machine;
}
