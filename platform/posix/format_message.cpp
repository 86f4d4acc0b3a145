// Linux backend: FormatMessageW from the system texts, and LocalFree for
// the buffers it allocates.
#include "platform/posix/format_message.h"

#include "platform/posix/locale_language.h"
#include "platform/posix/message_table.h"

#include <algorithm>
#include <cstdlib>

// - "%%" is one literal "%";
// - "%1" is the insert, but "%10" and the like are other inserts and stay;
// - any other "%" stays as it is.
// "Open %1 at 100%%" with "a.txt" -> "Open a.txt at 100%".
std::size_t write_first_insert(WideView text, const WCHAR *insert, WCHAR *out) {
    std::size_t count = 0;
    auto put = [&](WideView piece) {
        if (out != nullptr) {
            std::copy(piece.begin(), piece.end(), out + count);
        }
        count += piece.size();
    };
    std::size_t copied = 0;
    std::size_t at = text.find(WCHAR('%'));
    while (at != WideView::npos) {
        WideView rest = text.substr(at + 1);
        bool literal = rest.starts_with(WCHAR('%'));
        bool first = rest.starts_with(WCHAR('1')) &&
                     (rest.size() == 1 || rest[1] < WCHAR('0') || rest[1] > WCHAR('9'));
        if (literal || (first && insert != nullptr)) {
            put(text.substr(copied, at - copied));
            put(literal ? WideView(WIDE_LITERAL("%")) : WideView(insert));
            copied = at + 2;
        }
        at = text.find(WCHAR('%'), literal ? at + 2 : at + 1);
    }
    put(text.substr(copied));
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
        // Ignored inserts, and those of a va_list, which is never read
        // here, stay as written; "%%" is still one "%".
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

// Language 0 is the user's, as LoadStringW chooses it; the line-width bits
// of `flags` change nothing, as every text is one line.
DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD message_id, DWORD language_id, LPWSTR buffer,
                     DWORD size, void *arguments) {
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WORD langid = language_id != 0 ? static_cast<WORD>(language_id) : user_langid();
    WideView text =
        find_table_text(std::span(system_text_table, system_text_table_size), langid, message_id);
    if (text.empty()) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    return deliver(flags, text, first_argument(flags, arguments), buffer, size);
}

HLOCAL LocalFree(HLOCAL memory) {
    std::free(memory);
    return nullptr;
}
