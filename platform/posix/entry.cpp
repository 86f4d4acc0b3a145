// Linux backend: the process entry. Converts argv and the environment to
// UTF-16, as the Windows runtime prepares them, and calls wmain.
#include "launcher/entry.h"
#include "platform/posix/utf.h"

#include <signal.h>

#include <cstdlib>

extern char **environ;

namespace {

// A wide vector of `count` converted strings followed by a null entry.
WCHAR **convert_vector(char **strings, std::size_t count) {
    auto **vector = static_cast<WCHAR **>(std::calloc(count + 1, sizeof(WCHAR *)));
    if (vector == nullptr) {
        std::abort();
    }
    for (std::size_t i = 0; i < count; ++i) {
        vector[i] = utf16_duplicate(strings[i]);
    }
    return vector;
}

std::size_t count_strings(char **strings) {
    std::size_t count = 0;
    while (strings[count] != nullptr) {
        ++count;
    }
    return count;
}

} // namespace

int main(int argc, char **argv) {
    // A SIGCHLD ignored by whoever started the command would let the kernel
    // discard each child's exit status before the wait could read it.
    signal(SIGCHLD, SIG_DFL);
    WCHAR **wide_argv = convert_vector(argv, static_cast<std::size_t>(argc));
    WCHAR **wide_environment = convert_vector(environ, count_strings(environ));
    return wmain(argc, wide_argv, wide_environment);
}
