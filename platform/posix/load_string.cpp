// Linux backend: LoadStringW, from the built-in message table.
#include "platform/posix/locale_language.h"
#include "platform/posix/message_table.h"

#include <algorithm>
#include <cstring>

// Every module of the process shares the one built-in table, so `instance`
// is not examined.
int LoadStringW(HINSTANCE, UINT id, LPWSTR buffer, int buffer_max) {
    // A buffer size of 0 asks Windows for a read-only pointer into the
    // resource, which the command never does.
    if (buffer == nullptr || buffer_max <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WideView text =
        find_table_text(std::span(message_table, message_table_size), user_langid(), id);
    if (text.empty()) {
        buffer[0] = 0;
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    std::size_t count = std::min(text.size(), static_cast<std::size_t>(buffer_max - 1));
    std::memcpy(buffer, text.data(), count * sizeof(WCHAR));
    buffer[count] = 0;
    return static_cast<int>(count);
}
