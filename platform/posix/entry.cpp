// Linux backend: the process entry. Converts argv and the environment to
// UTF-16, as the Windows runtime prepares them, and calls wmain.
#include "launcher/entry.h"
#include "messages/messages.h"
#include "platform/posix/utf.h"

#include <signal.h>

#include <cstdlib>
#include <new>

extern char **environ;

namespace {

// A wide vector of `count` converted strings followed by a null entry.
WCHAR **convert_vector(char **strings, std::size_t count) {
    auto **vector = static_cast<WCHAR **>(std::calloc(count + 1, sizeof(WCHAR *)));
    for (std::size_t i = 0; vector != nullptr && i < count; ++i) {
        if ((vector[i] = utf16_duplicate(strings[i])) == nullptr) {
            vector = nullptr;
        }
    }
    // Before the command has a file to name, the message names none.
    if (vector == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, WIDE_LITERAL(""));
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
    // A standard container of this layer that runs out of memory throws;
    // its service has started nothing by then, so the command ends here
    // with the message rather than abort.
    try {
        return wmain(argc, wide_argv, wide_environment);
    } catch (const std::bad_alloc &) {
        fatal_string_error(ERROR_OUTOFMEMORY, WIDE_LITERAL(""));
    }
}
