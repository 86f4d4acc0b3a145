// Linux backend, jobs: the watcher's name, written over the command's
// arguments for the moment of its fork.
#include "platform/linux/process/watcher_name.h"

#include "platform/linux/process/processes.h"
#include "platform/linux/runtime/system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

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

} // namespace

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

void swap_arguments(NameWrites &writes) {
    for (unsigned long i = 0; i < writes.count; ++i) {
        auto *area = static_cast<char *>(writes.remote[i].iov_base);
        auto *plan = static_cast<char *>(writes.local[i].iov_base);
        std::swap_ranges(area, area + writes.local[i].iov_len, plan);
    }
}
