// Windows build: the machine in an image's header, from the PE header at
// the start of the file.
#include "platform/pe_header.h"

namespace {

// Linkers put the PE header within the first few hundred bytes; one that
// lies further counts as unreadable.
constexpr DWORD HEADER_BYTES = 4096;

} // namespace

WORD image_header_machine(LPCWSTR file) {
    HANDLE handle =
        CreateFileW(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return 0;
    }
    static BYTE header[HEADER_BYTES];
    DWORD read = 0;
    BOOL ok = ReadFile(handle, header, HEADER_BYTES, &read, nullptr);
    CloseHandle(handle);
    return ok != 0 ? pe_header_machine(header, read) : 0;
}
