// Linux backend, messages: LoadStringW and FormatMessageW from the built-in
// tables, in the user's language.
#include "platform/posix/messages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

// The lookup in the generated tables, shared by LoadStringW and
// FormatMessageW.

namespace {

WideView find_exact(std::span<const TableEntry> table, WORD langid, DWORD id) {
    auto before = [](const TableEntry &entry, std::pair<WORD, DWORD> key) {
        return std::pair(entry.langid, entry.id) < key;
    };
    auto found = std::lower_bound(table.begin(), table.end(), std::pair(langid, id), before);
    if (found == table.end() || found->langid != langid || found->id != id) {
        return {};
    }
    return {table_texts + found->offset, found->length};
}

} // namespace

// A language whose table lacks the text gets the English (United States)
// one rather than nothing.
WideView find_table_text(std::span<const TableEntry> table, WORD langid, DWORD id) {
    WideView text = find_exact(table, langid, id);
    return text.empty() ? find_exact(table, LANGID_ENGLISH_US, id) : text;
}

// The user's language, from the locale variables.

namespace {

struct LocaleLanguage {
    const char *language;
    const char *territory; // "" for any territory without an entry of its own
    WORD langid;
};

// Each language of the message table; a territory only where it chooses a
// table of its own.
constexpr LocaleLanguage LOCALE_LANGUAGES[] = {
    {"ar", "", 0x0001},   {"ca", "", 0x0003},   {"cs", "", 0x0005},   {"da", "", 0x0006},
    {"de", "", 0x0007},   {"en", "", 0x0009},   {"en", "US", 0x0409}, {"es", "", 0x000a},
    {"fi", "", 0x000b},   {"fr", "", 0x000c},   {"he", "", 0x000d},   {"iw", "", 0x000d},
    {"hu", "", 0x000e},   {"it", "", 0x0010},   {"ja", "", 0x0011},   {"ko", "", 0x0012},
    {"nl", "", 0x0013},   {"pl", "", 0x0015},   {"ro", "", 0x0018},   {"ru", "", 0x0019},
    {"hr", "", 0x001a},   {"sv", "", 0x001d},   {"tr", "", 0x001f},   {"uk", "", 0x0022},
    {"sl", "", 0x0024},   {"lt", "", 0x0027},   {"ka", "", 0x0037},   {"zh", "", 0x0804},
    {"zh", "CN", 0x0804}, {"zh", "TW", 0x0404}, {"zh", "HK", 0x0404}, {"zh", "MO", 0x0404},
    {"nb", "", 0x0414},   {"no", "", 0x0414},   {"pt", "", 0x0816},   {"pt", "BR", 0x0416},
    {"pt", "PT", 0x0816}, {"ast", "", 0x8018},
};

// The entry for `language` and `territory` ("" for the language alone).
const LocaleLanguage *find_language(std::string_view language, std::string_view territory) {
    for (const LocaleLanguage &entry : LOCALE_LANGUAGES) {
        if (language == entry.language && territory == entry.territory) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

WORD langid_for_locale(const char *locale) {
    std::string_view name = locale != nullptr ? locale : "";
    // "ll_TT.codeset@modifier": only the language and the territory matter.
    name = name.substr(0, name.find_first_of(".@"));
    std::size_t separator = name.find('_');
    std::string_view language = name.substr(0, separator);
    std::string_view territory =
        separator == std::string_view::npos ? std::string_view() : name.substr(separator + 1);
    const LocaleLanguage *entry = find_language(language, territory);
    if (entry == nullptr) {
        entry = find_language(language, "");
    }
    return entry != nullptr ? entry->langid : LANGID_ENGLISH_US;
}

WORD user_langid() {
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value != nullptr && value[0] != 0) {
            return langid_for_locale(value);
        }
    }
    return LANGID_ENGLISH_US;
}

// LoadStringW, from the built-in message table.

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

// FormatMessageW from the system texts, and LocalFree for the buffers it
// allocates.

namespace {

// A control character that a terminal would obey: C0, DEL and C1, and the
// bytes 0x80 to 0x9F of a name that is not UTF-8, which a terminal of a
// single-byte codeset reads as C1.
bool is_control(WCHAR unit) {
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || (unit >= 0xDC80 && unit <= 0xDC9F);
}

// `insert` with each control character shown as "<1B>": '<' and '>' are
// carried in every name that the system shows, so the form cannot be read
// as part of one. Written at `out + count` unless `out` is null.
void put_shown(WideView insert, WCHAR *out, std::size_t &count) {
    constexpr char HEX[] = "0123456789ABCDEF";
    for (WCHAR unit : insert) {
        std::size_t byte = unit & 0xFF;
        const WCHAR shown[] = {WCHAR('<'), WCHAR(HEX[byte >> 4]), WCHAR(HEX[byte & 0xF]),
                               WCHAR('>')};
        WideView piece = is_control(unit) ? WideView(shown, 4) : WideView(&unit, 1);
        if (out != nullptr) {
            std::copy(piece.begin(), piece.end(), out + count);
        }
        count += piece.size();
    }
}

} // namespace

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
            if (literal) {
                put(WIDE_LITERAL("%"));
            } else {
                put_shown(insert, out, count);
            }
            copied = at + 2;
        }
        at = text.find(WCHAR('%'), literal ? at + 2 : at + 1);
    }
    put(text.substr(copied));
    return count;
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
