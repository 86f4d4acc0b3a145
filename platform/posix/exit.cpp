// Linux backend: the end of the process.
#include "platform/windows_api.h"

#include <cstdlib>

void ExitProcess(UINT exit_code) {
    // exit, not _exit: the sanitizer build checks for leaks at this point.
    std::exit(static_cast<int>(exit_code));
}
