// Linux backend: reading a script's "#!" line.
#include "platform/posix/script_interpreter.h"

#include <unistd.h>

std::string interpreter_of(std::string_view head) {
    if (head.substr(0, 2) != "#!") {
        return {};
    }
    head.remove_prefix(2);
    std::size_t start = head.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return {};
    }
    head.remove_prefix(start);
    return std::string(head.substr(0, head.find_first_of(" \t\n")));
}

// The kernel reads no more of the line than this either.
std::string interpreter_of_file(int fd) {
    char head[256] = {};
    ssize_t count = pread(fd, head, sizeof head - 1, 0);
    return interpreter_of(std::string_view(head, static_cast<std::size_t>(count > 0 ? count : 0)));
}
