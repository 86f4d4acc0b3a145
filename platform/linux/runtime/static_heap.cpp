// Linux backend, the static command's C heap. musl's allocator sets up a
// group of slots at the first block of each size, a few hundred
// instructions a time, which was a third of a launch's instructions; the
// command lives for one launch and frees little, so small blocks are taken
// in turn from chunks that stay until the end, and large ones (the long
// texts, the arguments' forms) are mapped on their own and given back when
// freed. One thread: the watcher is a process of its own, and a child made
// in this memory runs while this thread waits for its exec.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t ALIGNMENT = 16;
constexpr std::size_t CHUNK = std::size_t{256} << 10;
// A block this large or larger is mapped on its own.
constexpr std::size_t LARGE = std::size_t{64} << 10;

// Just before each block: its size, and for a mapped block the start of
// its mapping (null for a block of a chunk).
struct BlockHeader {
    std::size_t size;
    char *mapping;
};
static_assert(sizeof(BlockHeader) == ALIGNMENT);

// The first chunk is in the image's zeroed data: its pages cost nothing
// until a block lands on them.
alignas(ALIGNMENT) char first_chunk[CHUNK];
char *next_free = first_chunk;
char *chunk_end = first_chunk + CHUNK;

BlockHeader *header_of(void *block) {
    return static_cast<BlockHeader *>(block) - 1;
}

void *fail() {
    errno = ENOMEM;
    return nullptr;
}

std::uintptr_t page_size() {
    static const auto size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::uintptr_t page_start(std::uintptr_t address) {
    return address & ~(page_size() - 1);
}

std::uintptr_t page_end(std::uintptr_t address) {
    return page_start(address + page_size() - 1);
}

// A block of its own mapping, `alignment` a power of two of at least 16:
// mapped with room to align it, then the pages before its header and after
// its end given back, so that its mapping is known from the block alone.
void *mapped_block(std::size_t size, std::size_t alignment) {
    std::size_t length = sizeof(BlockHeader) + alignment + size;
    if (length < size) {
        return fail();
    }
    void *mapping =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        return fail();
    }
    auto start = reinterpret_cast<std::uintptr_t>(mapping);
    auto block = (start + sizeof(BlockHeader) + alignment - 1) & ~(alignment - 1);
    std::uintptr_t first = page_start(block - sizeof(BlockHeader));
    std::uintptr_t last = page_end(block + size);
    if (first > start) {
        munmap(mapping, first - start);
    }
    if (start + length > last) {
        munmap(reinterpret_cast<void *>(last), start + length - last);
    }
    *header_of(reinterpret_cast<void *>(block)) = {size, reinterpret_cast<char *>(first)};
    return reinterpret_cast<void *>(block);
}

// A block of a chunk; one of 0 bytes still takes a place of its own.
void *chunk_block(std::size_t size) {
    size = size == 0 ? 1 : size;
    std::size_t taken = sizeof(BlockHeader) + (size + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
    if (static_cast<std::size_t>(chunk_end - next_free) < taken) {
        void *chunk =
            mmap(nullptr, CHUNK, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (chunk == MAP_FAILED) {
            return fail();
        }
        next_free = static_cast<char *>(chunk);
        chunk_end = next_free + CHUNK;
    }
    auto *block = next_free + sizeof(BlockHeader);
    next_free += taken;
    *header_of(block) = {size, nullptr};
    return block;
}

} // namespace

extern "C" {

void *malloc(std::size_t size) {
    return size >= LARGE ? mapped_block(size, ALIGNMENT) : chunk_block(size);
}

void free(void *block) {
    if (block == nullptr) {
        return;
    }
    BlockHeader header = *header_of(block);
    if (header.mapping != nullptr) {
        auto end = page_end(reinterpret_cast<std::uintptr_t>(block) + header.size);
        munmap(header.mapping, end - reinterpret_cast<std::uintptr_t>(header.mapping));
    }
}

void *calloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > SIZE_MAX / size) {
        return fail();
    }
    void *block = malloc(count * size);
    if (block != nullptr) {
        std::memset(block, 0, count * size);
    }
    return block;
}

void *realloc(void *block, std::size_t size) {
    if (block == nullptr) {
        return malloc(size);
    }
    std::size_t old_size = header_of(block)->size;
    if (size <= old_size) {
        return block;
    }
    void *moved = malloc(size);
    if (moved != nullptr) {
        std::memcpy(moved, block, old_size);
        free(block);
    }
    return moved;
}

void *aligned_alloc(std::size_t alignment, std::size_t size) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) {
        errno = EINVAL;
        return nullptr;
    }
    return alignment <= ALIGNMENT ? malloc(size) : mapped_block(size, alignment);
}

int posix_memalign(void **result, std::size_t alignment, std::size_t size) {
    if (alignment < sizeof(void *)) {
        return EINVAL;
    }
    void *block = aligned_alloc(alignment, size);
    if (block == nullptr) {
        return errno;
    }
    *result = block;
    return 0;
}

} // extern "C"
