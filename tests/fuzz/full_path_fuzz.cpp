// Fuzzes GetFullPathNameW with random names and buffer sizes, and checks
// that a full path on a drive that it gives is given back unchanged.
//
// The first byte is the buffer size in units; the rest, two bytes a unit,
// is the name. The buffer is exactly as large as announced, so that a write
// past it is caught.
#include "platform/wide_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    DWORD buffer_length = data[0];
    std::vector<WCHAR> name((size - 1) / 2 + 1, 0);
    std::memcpy(name.data(), data + 1, (size - 1) / 2 * sizeof(WCHAR));
    std::vector<WCHAR> buffer(buffer_length);
    LPWSTR file_part = nullptr;
    DWORD result = GetFullPathNameW(name.data(), buffer_length, buffer.data(), &file_part);
    if (result != 0 && result < buffer_length) {
        // What fits is written whole, NUL-terminated, with the file part in it.
        if (wide_length(buffer.data()) != result) {
            std::abort();
        }
        if (file_part != nullptr &&
            (file_part < buffer.data() || file_part >= buffer.data() + result)) {
            std::abort();
        }
        // A full path on a drive is its own full path.
        std::vector<WCHAR> again(result + 1);
        if (result >= 3 && buffer[1] == WCHAR(':') &&
            (GetFullPathNameW(buffer.data(), result + 1, again.data(), nullptr) != result ||
             std::memcmp(again.data(), buffer.data(), (result + 1) * sizeof(WCHAR)) != 0)) {
            std::abort();
        }
    }
    return 0;
}
