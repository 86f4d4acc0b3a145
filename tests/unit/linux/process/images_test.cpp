// GetBinaryTypeW on the images of this machine and others, called directly.
#include "platform/linux/process/processes.h"
#include "tests/unit/linux/process/started_child.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

// The start of an ELF header: identification, e_type and e_machine.
std::string elf_header(char word_size, unsigned type, unsigned machine) {
    // The literal is split after \x7f because 'E' is a hex digit and would otherwise be read as
    // part of the escape.
    std::string header = std::string("\x7f"
                                     "ELF") +
                         word_size + "\x01\x01";
    header.resize(16, '\0');
    // Both fields are little-endian: machine 183 is 0xB7 and becomes the bytes B7 00. Only the low
    // byte of `type` is written, so it must stay below 256.
    header += {static_cast<char>(type), '\0', static_cast<char>(machine & 0xFF),
               static_cast<char>(machine >> 8)};
    // 16 + 4 + 44 bytes make 64, the size of a 64-bit ELF header; a 32-bit one needs only 52.
    return header + std::string(44, '\0');
}

struct BinaryCase {
    const char *name;
    std::string content; // empty: the probe itself
    unsigned mode;
    BOOL expected;
    DWORD binary_type_or_error;
};

// Types 2 and 3 (executable and shared object, as position-independent programs are) are accepted,
// type 1 (object file) is not. Word size and machine must also agree: 62 with a 32-bit header is
// refused.
const BinaryCase BINARY_CASES[] = {
    {"probe", "", 0755, TRUE, SCS_64BIT_BINARY},
    // an image that may not be run is still one: starting it is refused
    {"probe-not-executable", "", 0644, TRUE, SCS_64BIT_BINARY},
    {"x86-64", elf_header(2, 2, 62), 0755, TRUE, SCS_64BIT_BINARY},
    {"x86-64-pie", elf_header(2, 3, 62), 0755, TRUE, SCS_64BIT_BINARY},
    {"i386", elf_header(1, 2, 3), 0755, TRUE, SCS_32BIT_BINARY},
    {"aarch64", elf_header(2, 2, 183), 0755, FALSE, ERROR_BAD_EXE_FORMAT},
    {"x86-64-object", elf_header(2, 1, 62), 0755, FALSE, ERROR_BAD_EXE_FORMAT},
    {"x86-64-as-32-bit", elf_header(1, 2, 62), 0755, FALSE, ERROR_BAD_EXE_FORMAT},
    {"truncated",
     "\x7f"
     "ELF\x02\x01",
     0755, FALSE, ERROR_BAD_EXE_FORMAT},
    {"script", "#!/bin/sh\nexit 0\n", 0755, FALSE, ERROR_BAD_EXE_FORMAT},
    {"doc.txt", "text\n", 0644, FALSE, ERROR_BAD_EXE_FORMAT},
};

TEST(GetBinaryType, RecognisesTheImagesOfThisMachine) {
    ScratchFolder scratch;
    const std::string &root = scratch.path();
    for (const BinaryCase &c : BINARY_CASES) {
        std::string path = root + "/" + c.name;
        if (c.content.empty()) {
            std::filesystem::copy_file(PROBE_BINARY, path);
            // copy_file carries over the permissions of the probe, so the mode of the row has to
            // be set afterwards.
            chmod(path.c_str(), c.mode);
        } else {
            write_file(path, c.content, c.mode);
        }
        // SCS_32BIT_BINARY is 0, so starting from 0 would hide a call that never writes the type.
        DWORD binary_type = 99;
        SetLastError(0);
        EXPECT_EQ(GetBinaryTypeW(windows_path(path).c_str(), &binary_type), c.expected) << c.name;
        EXPECT_EQ(c.expected ? binary_type : GetLastError(), c.binary_type_or_error) << c.name;
    }
    DWORD binary_type = 0;
    EXPECT_FALSE(GetBinaryTypeW(windows_path(root).c_str(), &binary_type));
    EXPECT_FALSE(GetBinaryTypeW(windows_path(root + "/missing").c_str(), &binary_type));
    // Only the missing file has its error checked, so this must directly follow that call.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

} // namespace
