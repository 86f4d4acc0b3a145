// Linux backend: the process heap, which is the C heap.
#include "platform/windows_api.h"

#include <cstdlib>

namespace {
char process_heap;
}

HANDLE GetProcessHeap() {
    return &process_heap;
}

// The command passes no flags; any are accepted and ignored.
LPVOID HeapAlloc(HANDLE, DWORD, SIZE_T bytes) {
    // A block of 0 bytes is still a distinct block, as on Windows.
    return std::malloc(bytes != 0 ? bytes : 1);
}

LPVOID HeapReAlloc(HANDLE, DWORD, LPVOID memory, SIZE_T bytes) {
    // realloc keeps the contents; on failure the old block stays valid.
    return std::realloc(memory, bytes != 0 ? bytes : 1);
}
