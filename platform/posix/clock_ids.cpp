// Linux backend: the tick count and the process and thread ids.
#include "platform/windows_api.h"

#include <ctime>
#include <unistd.h>

DWORD GetTickCount() {
    // Milliseconds since boot, suspended time included, wrapping at 2^32
    // as the Windows count does.
    timespec now = {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    auto milliseconds = static_cast<unsigned long long>(now.tv_sec) * 1000 +
                        static_cast<unsigned long long>(now.tv_nsec) / 1000000;
    return static_cast<DWORD>(milliseconds);
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

DWORD GetCurrentThreadId() {
    // The kernel's thread id, unique among the live threads of the system.
    return static_cast<DWORD>(gettid());
}
