// Windows build: the machine and the subsystem in an image's header, from
// the PE header at the start of the file.
#include "platform/pe_header.h"

namespace {

// Linkers put the PE header within the first few hundred bytes; one that
// lies further counts as unreadable.
constexpr DWORD HEADER_BYTES = 4096;

// The first bytes of `file` in `header`; how many, 0 when it cannot be read.
DWORD read_header(LPCWSTR file, BYTE *header) {
    HANDLE handle =
        CreateFileW(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD read = 0;
    BOOL ok = ReadFile(handle, header, HEADER_BYTES, &read, nullptr);
    CloseHandle(handle);
    return ok != 0 ? read : 0;
}

} // namespace

WORD image_header_machine(LPCWSTR file) {
    static BYTE header[HEADER_BYTES];
    return pe_header_machine(header, read_header(file, header));
}

WORD image_header_subsystem(LPCWSTR file) {
    static BYTE header[HEADER_BYTES];
    return pe_header_subsystem(header, read_header(file, header));
}
