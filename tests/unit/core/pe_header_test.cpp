// The machine and the subsystem in a Windows image's header, from its
// bytes.
#include "platform/pe_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A DOS header that places the signature at `signature`, then the
// signature and the machine.
std::vector<BYTE> image(std::size_t signature, WORD machine, const char *mark = "PE") {
    // The buffer ends right after the two machine bytes, so dropping one byte cuts the machine in
    // half. `signature` must be at least 0x40, or its bytes overlap the offset field at 0x3C to
    // 0x3F.
    std::vector<BYTE> bytes(signature + 6, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    for (std::size_t i = 0; i < 4; ++i) {
        // Low byte first: 0x80 is stored as 80 00 00 00.
        bytes[0x3C + i] = static_cast<BYTE>(signature >> (8 * i));
    }
    bytes[signature] = static_cast<BYTE>(mark[0]);
    bytes[signature + 1] = static_cast<BYTE>(mark[1]);
    // The two bytes skipped after the mark stay zero from the fill and complete the four-byte
    // signature.
    bytes[signature + 4] = static_cast<BYTE>(machine);
    bytes[signature + 5] = static_cast<BYTE>(machine >> 8);
    return bytes;
}

TEST(PeHeader, TheMachineFollowsTheSignature) {
    for (WORD machine : {IMAGE_FILE_MACHINE_AMD64, IMAGE_FILE_MACHINE_I386,
                         IMAGE_FILE_MACHINE_ARM64, IMAGE_FILE_MACHINE_ARMNT}) {
        std::vector<BYTE> bytes = image(0x80, machine);
        EXPECT_EQ(pe_header_machine(bytes.data(), bytes.size()), machine);
    }
}

TEST(PeHeader, AnythingElseHasNoMachine) {
    std::vector<BYTE> no_mz = image(0x80, IMAGE_FILE_MACHINE_AMD64);
    no_mz[0] = 'X';
    std::vector<BYTE> not_pe = image(0x80, IMAGE_FILE_MACHINE_AMD64, "NE");
    std::vector<BYTE> cut = image(0x80, IMAGE_FILE_MACHINE_AMD64);
    cut.pop_back();
    // The signature's offset points past what was read.
    std::vector<BYTE> beyond = image(0x80, IMAGE_FILE_MACHINE_AMD64);
    // The second offset byte turns 0x80 into 0x1080, well past the 134 bytes held.
    beyond[0x3D] = 0x10;
    std::vector<BYTE> far_beyond = image(0x80, IMAGE_FILE_MACHINE_AMD64);
    // The top byte makes the offset 0xFF000080, which is negative if taken as a signed 32-bit
    // number.
    far_beyond[0x3F] = 0xFF;
    const BYTE elf[] = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0};
    for (const std::vector<BYTE> &bytes : {no_mz, not_pe, cut, beyond, far_beyond}) {
        EXPECT_EQ(pe_header_machine(bytes.data(), bytes.size()), 0);
    }
    // Eight bytes end long before the offset field at 0x3C.
    EXPECT_EQ(pe_header_machine(elf, sizeof elf), 0);
    EXPECT_EQ(pe_header_machine(elf, 0), 0);
}

// The image of `image` with an optional header of `optional_size` bytes
// that names `subsystem`.
std::vector<BYTE> with_subsystem(WORD subsystem, std::size_t optional_size = 240) {
    constexpr std::size_t SIGNATURE = 0x80;
    std::vector<BYTE> bytes = image(SIGNATURE, IMAGE_FILE_MACHINE_AMD64);
    // The field's bytes are there, inside the optional header or not.
    bytes.resize(SIGNATURE + 24 + std::max<std::size_t>(optional_size, 70), 0);
    bytes[SIGNATURE + 20] = static_cast<BYTE>(optional_size);
    bytes[SIGNATURE + 21] = static_cast<BYTE>(optional_size >> 8);
    bytes[SIGNATURE + 24 + 68] = static_cast<BYTE>(subsystem);
    bytes[SIGNATURE + 24 + 69] = static_cast<BYTE>(subsystem >> 8);
    return bytes;
}

TEST(PeHeader, TheSubsystemIsThatOfTheOptionalHeader) {
    struct Case {
        std::vector<BYTE> bytes;
        WORD subsystem;
    };
    std::vector<BYTE> cut = with_subsystem(IMAGE_SUBSYSTEM_WINDOWS_CUI);
    cut.resize(0x80 + 24 + 69);
    std::vector<BYTE> not_pe = with_subsystem(IMAGE_SUBSYSTEM_WINDOWS_CUI);
    not_pe[0x81] = 'X';
    const Case cases[] = {
        {with_subsystem(IMAGE_SUBSYSTEM_WINDOWS_CUI), IMAGE_SUBSYSTEM_WINDOWS_CUI},
        {with_subsystem(IMAGE_SUBSYSTEM_WINDOWS_GUI), IMAGE_SUBSYSTEM_WINDOWS_GUI},
        // An optional header too short to hold the field names none.
        {with_subsystem(IMAGE_SUBSYSTEM_WINDOWS_CUI, 69), 0},
        {cut, 0},
        {not_pe, 0},
        {image(0x80, IMAGE_FILE_MACHINE_AMD64), 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pe_header_subsystem(c.bytes.data(), c.bytes.size()), c.subsystem)
            << "case " << &c - cases;
    }
}

} // namespace
