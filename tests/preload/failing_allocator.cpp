// An allocator to preload that fails one allocation of the process on
// demand. TOVIK_FAIL_ALLOCATION=N makes the N-th call of the malloc family
// after start-up return null with ENOMEM (0: none fails);
// TOVIK_ALLOCATION_COUNT names a file that receives the number of calls
// at the end. Both variables and LD_PRELOAD are removed from the
// environment, so that the process's children run unhindered.
//
// Blocks come from one reserved arena and are never reused: the process
// is short-lived, and nothing here needs another allocator.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t ARENA_BYTES = std::size_t{1} << 32;
constexpr std::size_t MINIMUM_ALIGNMENT = 16;

struct Header {
    std::size_t size;
    std::size_t unused;
};

char *arena = nullptr;
std::size_t used = 0;
std::atomic_flag arena_lock = ATOMIC_FLAG_INIT;

bool counting = false;
long fail_at = 0;
std::atomic<long> calls{0};
char count_file[4096];

// A new block of `size` bytes at `alignment`, zero-filled, or null.
void *take(std::size_t size, std::size_t alignment) {
    if (alignment < MINIMUM_ALIGNMENT) {
        alignment = MINIMUM_ALIGNMENT;
    }
    while (arena_lock.test_and_set(std::memory_order_acquire)) {
    }
    if (arena == nullptr) {
        void *reserved = mmap(nullptr, ARENA_BYTES, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        arena = reserved == MAP_FAILED ? nullptr : static_cast<char *>(reserved);
    }
    std::size_t start = (used + sizeof(Header) + alignment - 1) / alignment * alignment;
    char *block = nullptr;
    if (arena != nullptr && size <= ARENA_BYTES && start + size <= ARENA_BYTES) {
        block = arena + start;
        reinterpret_cast<Header *>(block)[-1].size = size;
        used = start + size;
    }
    arena_lock.clear(std::memory_order_release);
    if (block == nullptr) {
        errno = ENOMEM;
    }
    return block;
}

// True for the call that is to fail.
bool fails_now() {
    if (!counting) {
        return false;
    }
    long call = ++calls;
    if (call == fail_at) {
        errno = ENOMEM;
        return true;
    }
    return false;
}

std::size_t size_of(void *block) {
    return reinterpret_cast<Header *>(block)[-1].size;
}

__attribute__((constructor)) void start_counting() {
    const char *fail = std::getenv("TOVIK_FAIL_ALLOCATION");
    const char *file = std::getenv("TOVIK_ALLOCATION_COUNT");
    fail_at = fail != nullptr ? std::atol(fail) : 0;
    if (file != nullptr && std::strlen(file) < sizeof count_file) {
        std::strcpy(count_file, file);
    }
    unsetenv("TOVIK_FAIL_ALLOCATION");
    unsetenv("TOVIK_ALLOCATION_COUNT");
    unsetenv("LD_PRELOAD");
    counting = true;
}

__attribute__((destructor)) void report_count() {
    if (count_file[0] == 0) {
        return;
    }
    char text[32];
    int length = std::snprintf(text, sizeof text, "%ld\n", calls.load());
    int fd = open(count_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)!write(fd, text, static_cast<std::size_t>(length));
        close(fd);
    }
}

} // namespace

extern "C" {

void *malloc(std::size_t size) {
    return fails_now() ? nullptr : take(size, MINIMUM_ALIGNMENT);
}

void *calloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > ARENA_BYTES / size) {
        errno = ENOMEM;
        return nullptr;
    }
    return fails_now() ? nullptr : take(count * size, MINIMUM_ALIGNMENT);
}

void *realloc(void *block, std::size_t size) {
    if (fails_now()) {
        return nullptr;
    }
    void *grown = take(size, MINIMUM_ALIGNMENT);
    if (grown != nullptr && block != nullptr) {
        std::memcpy(grown, block, size < size_of(block) ? size : size_of(block));
    }
    return grown;
}

void free(void *) {}

void *aligned_alloc(std::size_t alignment, std::size_t size) {
    return fails_now() ? nullptr : take(size, alignment);
}

void *memalign(std::size_t alignment, std::size_t size) {
    return aligned_alloc(alignment, size);
}

int posix_memalign(void **result, std::size_t alignment, std::size_t size) {
    void *block = aligned_alloc(alignment, size);
    if (block == nullptr) {
        return ENOMEM;
    }
    *result = block;
    return 0;
}

void *valloc(std::size_t size) {
    return aligned_alloc(static_cast<std::size_t>(getpagesize()), size);
}

void *pvalloc(std::size_t size) {
    auto page = static_cast<std::size_t>(getpagesize());
    return aligned_alloc(page, (size + page - 1) / page * page);
}

std::size_t malloc_usable_size(void *block) {
    return block == nullptr ? 0 : size_of(block);
}

} // extern "C"
