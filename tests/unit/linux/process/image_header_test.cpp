// The machine in an image's header on Linux: that of its ELF header.
#include "platform/linux/text/utf.h"
#include "platform/windows_api.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

// The start of an ELF header: identification, e_type and e_machine, with
// the rest of a 64-bit header.
std::string elf_header(char word_size, unsigned machine) {
    std::string header = std::string("\x7f"
                                     "ELF") +
                         word_size + "\x01\x01";
    header.resize(16, '\0');
    header += {'\x02', '\0', static_cast<char>(machine & 0xFF), static_cast<char>(machine >> 8)};
    return header + std::string(44, '\0');
}

TEST(ImageHeader, TheMachineOfTheElfHeader) {
    ScratchFolder scratch;
    std::filesystem::path folder = scratch.path();
    struct Case {
        const char *name;
        std::string content;
        WORD machine;
    };
    const Case cases[] = {
        {"x86-64", elf_header('\x02', 62), IMAGE_FILE_MACHINE_AMD64},
        {"aarch64", elf_header('\x02', 183), IMAGE_FILE_MACHINE_ARM64},
        {"i386", elf_header('\x01', 3), IMAGE_FILE_MACHINE_I386},
        {"script", "#!/bin/sh\necho\n", 0},
        {"empty", "", 0},
    };
    for (const Case &c : cases) {
        std::filesystem::path file = folder / c.name;
        std::ofstream(file, std::ios::binary) << c.content;
        std::u16string name = utf16_from_bytes(windows_form(file.string()));
        EXPECT_EQ(image_header_machine(reinterpret_cast<LPCWSTR>(name.c_str())), c.machine)
            << c.name;
    }
    // No file, a folder, and a FIFO, which is not waited on.
    std::filesystem::path fifo = folder / "fifo";
    mkfifo(fifo.c_str(), 0600);
    for (const std::filesystem::path &path : {folder / "missing", folder, fifo}) {
        std::u16string name = utf16_from_bytes(windows_form(path.string()));
        EXPECT_EQ(image_header_machine(reinterpret_cast<LPCWSTR>(name.c_str())), 0) << path;
    }
}

} // namespace
