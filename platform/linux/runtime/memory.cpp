// Linux backend, memory: the process and local heaps, the blocks of long
// texts, and reading memory through the kernel without faulting
// (IsBadStringPtrW).
#include "platform/linux/runtime/memory.h"
#include "platform/linux/runtime/windows_extras.h"

#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdlib>

// Each huge page that the block fills at least an eighth of takes one:
// a small page's fault costs about 2 us on a virtual machine, a huge
// page's, zeroing included, about 70 us, so that a huge page pays from some
// 40 small pages on. The part after the last of them keeps small pages.
// Without the transparent huge pages the advice is refused and the block
// is as malloc would give it.
void *long_text_block(std::size_t bytes) {
    constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
    std::size_t huge = (bytes + HUGE_PAGE / 8 * 7) / HUGE_PAGE * HUGE_PAGE;
    if (huge == 0) {
        return std::malloc(bytes);
    }
    void *block = std::aligned_alloc(HUGE_PAGE, (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE);
    if (block != nullptr) {
        madvise(block, huge, MADV_HUGEPAGE);
    }
    return block;
}

// The process heap, which is the C heap.

namespace {
char process_heap;
}

HANDLE GetProcessHeap() {
    return &process_heap;
}

// The command passes no flags; any are accepted and ignored. Its large
// blocks are its long texts, which take huge pages.
LPVOID HeapAlloc(HANDLE, DWORD, SIZE_T bytes) {
    // A block of 0 bytes is still a distinct block, as on Windows.
    return long_text_block(bytes != 0 ? bytes : 1);
}

LPVOID HeapReAlloc(HANDLE, DWORD, LPVOID memory, SIZE_T bytes) {
    // realloc keeps the contents; on failure the old block stays valid.
    return std::realloc(memory, bytes != 0 ? bytes : 1);
}

BOOL HeapFree(HANDLE, DWORD, LPVOID memory) {
    std::free(memory);
    return TRUE;
}

// The local heap is the C heap too: FormatMessageW allocates its texts
// there.
HLOCAL LocalFree(HLOCAL memory) {
    std::free(memory);
    return nullptr;
}

// IsBadStringPtrW, reading memory through the kernel without faulting.

namespace {

// Copies `size` bytes at `address` of this process into `out`; false when
// any of them cannot be read.
bool read_own_memory(UINT_PTR address, unsigned char *out, std::size_t size) {
    iovec local = {out, size};
    iovec remote = {reinterpret_cast<void *>(address), size};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

// Every page size is a multiple of this, so a chunk never spans two pages.
constexpr std::size_t CHUNK = 4096;

} // namespace

BOOL IsBadStringPtrW(LPCWSTR text, UINT_PTR max_length) {
    if (max_length == 0) {
        return FALSE;
    }
    if (text == nullptr) {
        return TRUE;
    }
    // Reads in chunks that never span two pages, so that a read fails only
    // when its own page is unreadable. A unit may straddle two pages: its
    // bytes are gathered in `unit`.
    unsigned char chunk[CHUNK];
    auto address = reinterpret_cast<UINT_PTR>(text);
    UINT_PTR units_seen = 0;
    unsigned unit = 0;
    int unit_bytes = 0;
    for (;;) {
        std::size_t size = CHUNK - address % CHUNK;
        if (!read_own_memory(address, chunk, size)) {
            return TRUE;
        }
        for (std::size_t i = 0; i < size; ++i) {
            unit |= static_cast<unsigned>(chunk[i]) << (8 * unit_bytes);
            if (++unit_bytes < 2) {
                continue;
            }
            if (unit == 0 || ++units_seen == max_length) {
                return FALSE;
            }
            unit = 0;
            unit_bytes = 0;
        }
        address += size;
    }
}
