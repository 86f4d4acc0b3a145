#include "platform/pe_header.h"

namespace {

// Little-endian fields, as the format stores them.
DWORD field(const BYTE *at, std::size_t width) {
    DWORD value = 0;
    for (std::size_t i = width; i > 0; --i) {
        value = value << 8 | at[i - 1];
    }
    return value;
}

constexpr std::size_t SIGNATURE_OFFSET_AT = 0x3C;

} // namespace

WORD pe_header_machine(const BYTE *bytes, std::size_t size) {
    if (size < SIGNATURE_OFFSET_AT + 4 || bytes[0] != 'M' || bytes[1] != 'Z') {
        return 0;
    }
    std::size_t signature = field(bytes + SIGNATURE_OFFSET_AT, 4);
    // The signature, then the machine of the file header that follows it.
    if (signature > size || size - signature < 6 || bytes[signature] != 'P' ||
        bytes[signature + 1] != 'E' || bytes[signature + 2] != 0 || bytes[signature + 3] != 0) {
        return 0;
    }
    return static_cast<WORD>(field(bytes + signature + 4, 2));
}
