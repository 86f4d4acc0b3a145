// Linux backend: the process entry. Converts argv to UTF-16, as the Windows
// runtime prepares it, and calls wmain.
#include "launcher/entry.h"
#include "messages/messages.h"
#include "platform/posix/utf.h"

#include <signal.h>

#include <cstdlib>
#include <new>

namespace {

// The environment argument, which wmain does not read: converting the
// real one would cost more than the rest of a short launch.
WCHAR *no_environment[] = {nullptr};

// A wide vector of the `count` converted arguments followed by a null
// entry; a failed allocation ends the command as out of memory.
WCHAR **convert_arguments(char **arguments, std::size_t count) {
    auto **vector = static_cast<WCHAR **>(std::malloc((count + 1) * sizeof(WCHAR *)));
    if (vector == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, WIDE_LITERAL(""));
    }
    for (std::size_t i = 0; i < count; ++i) {
        vector[i] = utf16_duplicate(arguments[i]);
        if (vector[i] == nullptr) {
            fatal_string_error(ERROR_OUTOFMEMORY, WIDE_LITERAL(""));
        }
    }
    vector[count] = nullptr;
    return vector;
}

} // namespace

int main(int argc, char **argv) {
    // A SIGCHLD ignored by whoever started the command would let the kernel
    // discard each child's exit status before the wait could read it.
    signal(SIGCHLD, SIG_DFL);
    WCHAR **wide_argv = convert_arguments(argv, static_cast<std::size_t>(argc));
    // A standard container of this layer that runs out of memory throws;
    // its service has started nothing by then, so the command ends here
    // with the message rather than abort.
    try {
        return wmain(argc, wide_argv, no_environment);
    } catch (const std::bad_alloc &) {
        fatal_string_error(ERROR_OUTOFMEMORY, WIDE_LITERAL(""));
    }
}
