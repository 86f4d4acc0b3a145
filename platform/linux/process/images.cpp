// Linux backend, processes: what a file is to start, an ELF image of this
// machine (GetBinaryTypeW) or a script whose "#!" line names its
// interpreter.
#include "platform/linux/files/paths.h"
#include "platform/linux/process/processes.h"
#include "platform/linux/runtime/errors.h"
#include "platform/linux/runtime/system_calls.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// GetBinaryTypeW and the ELF header it reads.

namespace {

// An ELF machine with the word size its Windows counterpart has.
struct MachineName {
    unsigned elf_machine;
    unsigned char elf_class;
    WORD machine;
};

constexpr MachineName MACHINES[] = {
    {EM_X86_64, ELFCLASS64, IMAGE_FILE_MACHINE_AMD64},
    {EM_386, ELFCLASS32, IMAGE_FILE_MACHINE_I386},
    {EM_AARCH64, ELFCLASS64, IMAGE_FILE_MACHINE_ARM64},
    {EM_ARM, ELFCLASS32, IMAGE_FILE_MACHINE_ARMNT},
};

#if defined(__x86_64__)
// The kernel runs 32-bit x86 images beside the native ones.
constexpr WORD HOST_MACHINES[] = {IMAGE_FILE_MACHINE_AMD64, IMAGE_FILE_MACHINE_I386};
#elif defined(__aarch64__)
constexpr WORD HOST_MACHINES[] = {IMAGE_FILE_MACHINE_ARM64};
#elif defined(__i386__)
constexpr WORD HOST_MACHINES[] = {IMAGE_FILE_MACHINE_I386};
#elif defined(__arm__)
constexpr WORD HOST_MACHINES[] = {IMAGE_FILE_MACHINE_ARMNT};
#else
#error "no Windows machine for this processor"
#endif

// A 16-bit field of the header, in the image's byte order.
unsigned header_half(const unsigned char *field, unsigned char data_encoding) {
    return data_encoding == ELFDATA2LSB ? field[0] | field[1] << 8 : field[0] << 8 | field[1];
}

DWORD binary_type_of(WORD machine) {
    return machine == IMAGE_FILE_MACHINE_I386 || machine == IMAGE_FILE_MACHINE_ARMNT
               ? SCS_32BIT_BINARY
               : SCS_64BIT_BINARY;
}

// Only a regular file can be an image. Whether it may be executed is not
// asked: as on Windows, an image that may not be run fails to start with
// access denied rather than open as a document.
bool is_regular_file(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// The image that GetBinaryTypeW recognised last, by its absolute path, held
// open so that the direct route executes the very file that was examined,
// whatever the name points at by then.
struct ExaminedImage {
    std::string path;
    int fd = -1;
};

ExaminedImage examined;

void keep_examined(std::string path, int fd) {
    if (examined.fd >= 0) {
        close(examined.fd);
    }
    examined = ExaminedImage{std::move(path), fd};
}

} // namespace

int examined_image(const std::string &path) {
    return examined.fd >= 0 && examined.path == path ? examined.fd : -1;
}

WORD image_machine(int fd) {
    // e_ident, e_type and e_machine: the same offsets in both word sizes.
    unsigned char header[EI_NIDENT + 4];
    if (pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        header[EI_MAG0] != ELFMAG0 || header[EI_MAG1] != ELFMAG1 || header[EI_MAG2] != ELFMAG2 ||
        header[EI_MAG3] != ELFMAG3) {
        return 0;
    }
    unsigned char data_encoding = header[EI_DATA];
    unsigned type = header_half(header + EI_NIDENT, data_encoding);
    unsigned elf_machine = header_half(header + EI_NIDENT + 2, data_encoding);
    // ET_DYN covers position-independent executables.
    if (type != ET_EXEC && type != ET_DYN) {
        return 0;
    }
    for (const MachineName &name : MACHINES) {
        if (name.elf_machine == elf_machine && name.elf_class == header[EI_CLASS]) {
            return name.machine;
        }
    }
    return 0;
}

bool machine_runs(WORD machine) {
    for (WORD host : HOST_MACHINES) {
        if (host == machine) {
            return true;
        }
    }
    return false;
}

BOOL GetBinaryTypeW(LPCWSTR application_name, LPDWORD binary_type) {
    std::optional<std::string> path = unix_path_of(application_name);
    if (!path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // A link named last is looked into but not kept: it is executed by its
    // name, so that the program keeps the link's name.
    int fd = kernel::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    bool link_named = fd < 0 && errno == ELOOP;
    if (link_named) {
        fd = kernel::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        SetLastError(error_from_errno(errno));
        return FALSE;
    }
    WORD machine = is_regular_file(fd) ? image_machine(fd) : 0;
    if (machine == 0 || !machine_runs(machine)) {
        close(fd);
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return FALSE;
    }
    if (link_named) {
        close(fd);
        keep_examined({}, -1);
    } else {
        keep_examined(absolute_path(*path, {}), fd);
    }
    *binary_type = binary_type_of(machine);
    return TRUE;
}

// Reading a script's "#!" line.

std::string interpreter_of(std::string_view head) {
    if (head.substr(0, 2) != "#!") {
        return {};
    }
    head.remove_prefix(2);
    std::size_t start = head.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return {};
    }
    head.remove_prefix(start);
    return std::string(head.substr(0, head.find_first_of(" \t\n")));
}

// The kernel reads no more of the line than this either.
std::string interpreter_of_file(int fd) {
    char head[256] = {};
    ssize_t count = pread(fd, head, sizeof head - 1, 0);
    return interpreter_of(std::string_view(head, static_cast<std::size_t>(count > 0 ? count : 0)));
}
