// Linux backend, files: file handles (CreateFileW and the final path of an
// open file), GetFileAttributesW from the Unix file status, and the text of
// a small file.
#include "platform/linux/files/paths.h"
#include "platform/linux/runtime/errors.h"
#include "platform/linux/runtime/runtime.h"
#include "platform/linux/runtime/system_calls.h"
#include "platform/linux/text/utf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

// CreateFileW and GetFinalPathNameByHandleW, on descriptors that name a file
// or folder.

namespace {

struct FileHandle : HandleHeader {
    int descriptor;
    dev_t device; // the file it holds, to check a name against
    ino_t inode;
    bool linked;      // whether the last component of `name` is a link
    char *name;       // the absolute Unix name it was opened by
    char *final_name; // worked out at the first ask, kept for the next
};

void close_file(HandleHeader *self) {
    auto *file = static_cast<FileHandle *>(self);
    close(file->descriptor);
    std::free(file->name);
    std::free(file->final_name);
    std::free(file);
}

// The resolved form of `path`, or nothing with errno set.
std::optional<std::string> resolved(const std::string &path) {
    char *real = realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return std::nullopt;
    }
    std::string result(real);
    std::free(real);
    return result;
}

// Writes `value` in decimal at `out`, with a NUL after it; by hand, as the
// C library's formatting would bring its code and tables into the pages
// that a launch touches.
void write_decimal(unsigned value, char *out) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) {
        *out++ = digits[--count];
    }
    *out = 0;
}

// The name the kernel keeps for the open descriptor, in one look-up;
// nothing where /proc is not mounted.
std::optional<std::string> kernel_name(int descriptor) {
    constexpr char FOLDER[] = "/proc/self/fd/";
    char link[sizeof FOLDER + 10];
    std::memcpy(link, FOLDER, sizeof FOLDER - 1);
    write_decimal(static_cast<unsigned>(descriptor), link + sizeof FOLDER - 1);
    char name[PATH_MAX];
    ssize_t length = readlink(link, name, sizeof name);
    if (length < 0 || static_cast<std::size_t>(length) == sizeof name) {
        return std::nullopt;
    }
    return std::string(name, length);
}

// The final path of the open file: the name the kernel keeps for it, else,
// without /proc, the real path of the name it was opened by. Either counts
// only while it names the very file that was opened, by device and inode:
// a file deleted or replaced is not found under its name, whatever has
// that name now. Nothing with errno set when there is none.
std::optional<std::string> open_file_path(const FileHandle &file) {
    std::optional<std::string> name = kernel_name(file.descriptor);
    if (!name) {
        name = resolved(file.name);
    }
    if (!name) {
        return std::nullopt;
    }
    struct stat status;
    if ((*name)[0] != '/' || stat(name->c_str(), &status) != 0 || status.st_dev != file.device ||
        status.st_ino != file.inode) {
        errno = ENOENT;
        return std::nullopt;
    }
    return name;
}

// A program acts on the name it was started by (a link to a multi-call
// program, an alternative), so a linked last component keeps its name in
// its resolved folder; every other name is resolved whole.
std::optional<std::string> final_name(const FileHandle &file) {
    std::string name = file.name;
    std::size_t slash = name.find_last_of('/');
    std::string last = name.substr(slash + 1);
    if (!file.linked) {
        return open_file_path(file);
    }
    std::optional<std::string> folder = resolved(slash == 0 ? "/" : name.substr(0, slash));
    if (!folder) {
        return std::nullopt;
    }
    return (*folder == "/" ? "" : *folder) + "/" + last;
}

// The final name, worked out once: the size query and the copy that
// follows it give the same name. Null with errno set when it fails.
const char *kept_final_name(FileHandle &file) {
    if (file.final_name == nullptr) {
        std::optional<std::string> name = final_name(file);
        if (!name) {
            return nullptr;
        }
        file.final_name = strdup(name->c_str());
    }
    return file.final_name;
}

// The descriptor of what `path` names, with its status in `status`, or -1
// with errno set. A link named last is followed, and `linked` says so: the
// first open, which does not follow it, tells, and most names need no
// other.
int open_file(const char *path, struct stat &status, bool &linked) {
    int descriptor = kernel::open(path, O_PATH | O_CLOEXEC | O_NOFOLLOW);
    bool known = descriptor >= 0 && fstat(descriptor, &status) == 0;
    linked = known && S_ISLNK(status.st_mode);
    if (linked) {
        close(descriptor);
        descriptor = kernel::open(path, O_PATH | O_CLOEXEC);
        known = descriptor >= 0 && fstat(descriptor, &status) == 0;
    }
    if (descriptor >= 0 && !known) {
        int error = errno;
        close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

HANDLE fail(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

} // namespace

// Nothing is ever read or written through these handles: they name a file,
// so O_PATH opens it, and an execute-only program can be named too. Sharing,
// security attributes and templates have no Unix counterpart and are
// accepted without effect.
HANDLE CreateFileW(LPCWSTR file_name, DWORD desired_access, DWORD, LPSECURITY_ATTRIBUTES,
                   DWORD creation_disposition, DWORD flags_and_attributes, HANDLE) {
    if ((desired_access & ~GENERIC_READ) != 0 || creation_disposition != OPEN_EXISTING) {
        return fail(ERROR_NOT_SUPPORTED);
    }
    std::optional<std::string> path = unix_path_of(file_name);
    if (!path) {
        return fail(ERROR_PATH_NOT_FOUND);
    }
    struct stat status;
    bool linked = false;
    int descriptor = open_file(path->c_str(), status, linked);
    if (descriptor < 0) {
        return fail(path_error_of(errno, *path));
    }
    bool folder = S_ISDIR(status.st_mode);
    // As on Windows, a folder opens only with backup semantics.
    if (folder && (flags_and_attributes & FILE_FLAG_BACKUP_SEMANTICS) == 0) {
        close(descriptor);
        return fail(ERROR_ACCESS_DENIED);
    }
    auto *file = static_cast<FileHandle *>(std::malloc(sizeof(FileHandle)));
    char *name = strdup(absolute_path(*path, {}).c_str());
    if (file == nullptr || name == nullptr) {
        std::free(file);
        std::free(name);
        close(descriptor);
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    *file = FileHandle{{HandleKind::file, close_file},
                       descriptor,
                       status.st_dev,
                       status.st_ino,
                       linked,
                       name,
                       nullptr};
    return file;
}

// Only the normalised form with a DOS drive exists here; other flags are
// accepted and give that same form. Unlike Windows, a link named last is
// not followed (see final_name).
DWORD GetFinalPathNameByHandleW(HANDLE file, LPWSTR file_path, DWORD length, DWORD) {
    auto *handle = handle_object<FileHandle>(file, HandleKind::file);
    if (handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const char *name = kept_final_name(*handle);
    if (name == nullptr) {
        SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY
                                     : path_error_of(errno, handle->name));
        return 0;
    }
    WideString final_path = WIDE_LITERAL("\\\\?\\") + windows_path_of(name);
    return copy_to_caller(final_path, file_path, length);
}

// The look-ups that found nothing: their paths one after another, each
// with its NUL, in a fixed block whose pages are touched only as it fills,
// and an open-addressing table of where each begins, with a tag of its
// hash. The search records every candidate that it misses, so recording is
// kept to a hash and a copy. When the table is half full or the block full
// no more are kept, and later misses are looked up again.

namespace {

class MissedPaths {
  public:
    bool holds(std::string_view path) const {
        return slots[slot_of(path, hash_of(path))].start != 0;
    }

    // The path as kept, which stays until the process ends; null when it
    // is not kept.
    const char *add(std::string_view path) {
        std::uint64_t hash = hash_of(path);
        Slot &slot = slots[slot_of(path, hash)];
        if (slot.start != 0) {
            return paths + slot.start - 1;
        }
        if (count >= SLOTS / 2 || used + path.size() + 1 > BYTES) {
            return nullptr;
        }
        // Offsets are kept one up, so that 0 marks a free slot.
        slot = {static_cast<std::uint32_t>(used + 1), static_cast<std::uint32_t>(hash >> 32)};
        char *kept = paths + used;
        std::memcpy(kept, path.data(), path.size());
        kept[path.size()] = 0;
        used += path.size() + 1;
        ++count;
        return kept;
    }

  private:
    static constexpr std::size_t SLOTS = 8192;
    static constexpr std::size_t BYTES = std::size_t{1} << 19;

    struct Slot {
        std::uint32_t start; // one past the offset of its path, 0 when free
        std::uint32_t tag;   // the high half of its path's hash
    };

    // Eight bytes at a time, the last ones padded with zeros.
    static std::uint64_t hash_of(std::string_view path) {
        std::uint64_t hash = path.size();
        for (std::size_t i = 0; i < path.size(); i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, path.data() + i, std::min<std::size_t>(8, path.size() - i));
            hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
            hash ^= hash >> 29;
        }
        return hash;
    }

    // The slot of `path`: where it is, or the free one where it would go.
    std::size_t slot_of(std::string_view path, std::uint64_t hash) const {
        auto tag = static_cast<std::uint32_t>(hash >> 32);
        std::size_t slot = hash & (SLOTS - 1);
        for (; slots[slot].start != 0; slot = (slot + 1) & (SLOTS - 1)) {
            if (slots[slot].tag == tag && std::string_view(paths + slots[slot].start - 1) == path) {
                break;
            }
        }
        return slot;
    }

    std::size_t used = 0;
    std::size_t count = 0;
    Slot slots[SLOTS] = {};
    char paths[BYTES] = {};
};

MissedPaths missed_paths;

} // namespace

bool looked_up_in_vain(std::string_view unix_path) {
    return missed_paths.holds(unix_path);
}

std::optional<std::string> file_text(const std::string &path) {
    int fd = kernel::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    char block[512];
    for (ssize_t count = 0; (count = read(fd, block, sizeof block)) > 0;) {
        text.append(block, static_cast<std::size_t>(count));
    }
    close(fd);
    return text;
}

// GetFileAttributesW, from stat.

DWORD file_attributes_of(const struct stat &status) {
    DWORD attributes = 0;
    if (S_ISDIR(status.st_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

namespace {

// The error of a look-up of `unix_path` that met ENOENT, worked out when
// it is read.
DWORD missing_path_error(const char *unix_path) {
    return path_error_of(ENOENT, unix_path);
}

} // namespace

DWORD GetFileAttributesW(LPCWSTR file_name) {
    UnixPath path;
    if (!path.set(WideView(file_name, wide_length(file_name)))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    // stat follows symbolic links: a link counts as what it points at, and
    // a dangling one as absent.
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        const char *kept = errno == ENOENT ? missed_paths.add(path.view()) : nullptr;
        if (kept != nullptr) {
            set_deferred_error(missing_path_error, kept);
        } else {
            SetLastError(path_error_of(errno, path.c_str()));
        }
        return INVALID_FILE_ATTRIBUTES;
    }
    return file_attributes_of(status);
}
