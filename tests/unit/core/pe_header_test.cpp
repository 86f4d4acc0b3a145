// The machine in a Windows image's header, from its bytes.
#include "platform/pe_header.h"

#include <gtest/gtest.h>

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

} // namespace
