// Linux backend: the Windows size rule of caller_buffer.h.
#include "platform/posix/caller_buffer.h"

DWORD copy_to_caller(WideView text, LPWSTR buffer, DWORD size) {
    auto length = static_cast<DWORD>(text.size());
    if (buffer == nullptr || length >= size) {
        return length + 1;
    }
    std::char_traits<WCHAR>::copy(buffer, text.data(), text.size());
    buffer[length] = 0;
    return length;
}
