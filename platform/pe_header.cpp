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
// The file header follows the signature; the optional header follows the
// file header, which names its size at this offset.
constexpr std::size_t FILE_HEADER_AT = 4;
constexpr std::size_t OPTIONAL_HEADER_SIZE_AT = FILE_HEADER_AT + 16;
constexpr std::size_t OPTIONAL_HEADER_AT = FILE_HEADER_AT + 20;
constexpr std::size_t SUBSYSTEM_IN_OPTIONAL_HEADER = 68;

// Where the "PE" signature lies, with `after` bytes read beyond it; 0 when
// it is not there.
std::size_t signature_at(const BYTE *bytes, std::size_t size, std::size_t after) {
    if (size < SIGNATURE_OFFSET_AT + 4 || bytes[0] != 'M' || bytes[1] != 'Z') {
        return 0;
    }
    std::size_t signature = field(bytes + SIGNATURE_OFFSET_AT, 4);
    if (signature == 0 || signature > size || size - signature < after || bytes[signature] != 'P' ||
        bytes[signature + 1] != 'E' || bytes[signature + 2] != 0 || bytes[signature + 3] != 0) {
        return 0;
    }
    return signature;
}

} // namespace

WORD pe_header_machine(const BYTE *bytes, std::size_t size) {
    std::size_t signature = signature_at(bytes, size, FILE_HEADER_AT + 2);
    return signature == 0 ? 0 : static_cast<WORD>(field(bytes + signature + FILE_HEADER_AT, 2));
}

WORD pe_header_subsystem(const BYTE *bytes, std::size_t size) {
    constexpr std::size_t SUBSYSTEM_AT = OPTIONAL_HEADER_AT + SUBSYSTEM_IN_OPTIONAL_HEADER;
    std::size_t signature = signature_at(bytes, size, SUBSYSTEM_AT + 2);
    if (signature == 0 ||
        field(bytes + signature + OPTIONAL_HEADER_SIZE_AT, 2) < SUBSYSTEM_IN_OPTIONAL_HEADER + 2) {
        return 0;
    }
    return static_cast<WORD>(field(bytes + signature + SUBSYSTEM_AT, 2));
}
