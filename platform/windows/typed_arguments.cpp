// Windows build: the arguments as the user wrote them, read from the same
// text that the entry splits, by the same rules, so that the two agree on
// where each argument begins.
#include "platform/command_line.h"

LPCWSTR typed_arguments(int index) {
    LPCWSTR line = GetCommandLineW();
    return line + argument_start(line, static_cast<std::size_t>(index));
}
