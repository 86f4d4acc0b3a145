// Linux backend: LoadStringW, from the built-in message table.
#include "platform/posix/locale_language.h"
#include "platform/posix/message_table.h"
#include "platform/wide_text.h"

#include <algorithm>
#include <cstring>

namespace {

const WCHAR *find_message(WORD langid, UINT id) {
    for (std::size_t i = 0; i < message_table_size; ++i) {
        if (message_table[i].langid == langid && message_table[i].id == id) {
            return message_table[i].text;
        }
    }
    return nullptr;
}

} // namespace

// Every module of the process shares the one built-in table, so `instance`
// is not examined.
int LoadStringW(HINSTANCE, UINT id, LPWSTR buffer, int buffer_max) {
    // A buffer size of 0 asks Windows for a read-only pointer into the
    // resource, which the command never does.
    if (buffer == nullptr || buffer_max <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const WCHAR *text = find_message(user_langid(), id);
    // A table that the build lacks falls back to English (United States).
    if (text == nullptr) {
        text = find_message(LANGID_ENGLISH_US, id);
    }
    if (text == nullptr) {
        buffer[0] = 0;
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    std::size_t count = std::min(wide_length(text), static_cast<std::size_t>(buffer_max - 1));
    std::memcpy(buffer, text, count * sizeof(WCHAR));
    buffer[count] = 0;
    return static_cast<int>(count);
}
