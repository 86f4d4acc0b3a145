// Linux backend: FormatMessageW from the system texts, and LocalFree for
// the buffers it allocates.
#include "platform/posix/format_message.h"

#include "platform/posix/system_texts.h"

#include <algorithm>
#include <cstdlib>

std::size_t write_first_insert(WideView text, const WCHAR *insert, WCHAR *out) {
    std::size_t count = 0;
    auto put = [&](WideView piece) {
        if (out != nullptr) {
            std::copy(piece.begin(), piece.end(), out + count);
        }
        count += piece.size();
    };
    std::size_t start = 0;
    for (std::size_t at = text.find(WCHAR('%')); at != WideView::npos;
         at = text.find(WCHAR('%'), at + 1)) {
        // "%1" but not "%10": the digits after '%' make one insert number.
        bool first =
            at + 1 < text.size() && text[at + 1] == WCHAR('1') &&
            (at + 2 == text.size() || text[at + 2] < WCHAR('0') || text[at + 2] > WCHAR('9'));
        if (first && insert != nullptr) {
            put(text.substr(start, at - start));
            put(insert);
            start = at + 2;
        }
    }
    put(text.substr(start));
    return count;
}

WideString expand_first_insert(WideView text, const WCHAR *insert) {
    WideString result(write_first_insert(text, insert, nullptr), 0);
    write_first_insert(text, insert, result.data());
    return result;
}

namespace {

// The first element of the argument array, when the caller gave one.
const WCHAR *first_argument(DWORD flags, void *arguments) {
    if ((flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0 ||
        (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) == 0 || arguments == nullptr) {
        // A va_list of the caller is never read here: its inserts stay as
        // written.
        return nullptr;
    }
    return static_cast<const WCHAR *const *>(arguments)[0];
}

// Hands the formatted text to the caller: in a new buffer, or written
// into the caller's `size` units without any allocation, so that a message
// about a lack of memory can still be formatted.
DWORD deliver(DWORD flags, WideView text, const WCHAR *insert, LPWSTR buffer, DWORD size) {
    std::size_t length = write_first_insert(text, insert, nullptr);
    LPWSTR out = buffer;
    if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
        out = static_cast<LPWSTR>(std::malloc((length + 1) * sizeof(WCHAR)));
        if (out == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        *reinterpret_cast<LPWSTR *>(buffer) = out;
    } else if (length + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    write_first_insert(text, insert, out);
    out[length] = 0;
    return static_cast<DWORD>(length);
}

} // namespace

// The texts exist in English only, so every `language_id` gets them; the
// line-width bits of `flags` change nothing, as every text is one line.
DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD message_id, DWORD, LPWSTR buffer, DWORD size,
                     void *arguments) {
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const WCHAR *text = system_text(message_id);
    if (text == nullptr) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    return deliver(flags, text, first_argument(flags, arguments), buffer, size);
}

HLOCAL LocalFree(HLOCAL memory) {
    std::free(memory);
    return nullptr;
}
