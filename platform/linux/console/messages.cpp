// Linux backend, messages: the user's language (GetThreadUILanguage), the
// built-in string table as the module's resources and FormatMessageW from
// the built-in system texts.
#include "platform/linux/console/messages.h"

#include "platform/linux/text/code_pages.h"
#include "platform/string_block.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

// The lookup in the generated system texts.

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

// The table of a locale's "ll_TT" or "ll", if it has one.
std::optional<WORD> find_language(std::string_view name) {
    for (const LocaleLanguage &entry : std::span(locale_languages, locale_languages_size)) {
        if (name == entry.locale) {
            return entry.langid;
        }
    }
    return std::nullopt;
}

// The table of a locale name "ll_TT.codeset@modifier": only the language
// and the territory matter, and a territory without an entry of its own
// falls back to its language.
std::optional<WORD> table_of_locale(std::string_view name) {
    name = name.substr(0, name.find_first_of(".@"));
    if (std::optional<WORD> langid = find_language(name)) {
        return langid;
    }
    std::size_t separator = name.find('_');
    if (separator == std::string_view::npos) {
        return std::nullopt;
    }
    return find_language(name.substr(0, separator));
}

// The C locale, in which gettext ignores LANGUAGE: none set, or exactly
// "C" or "POSIX". "C.UTF-8" reads it, as it holds every language.
bool is_c_locale(const char *locale) {
    std::string_view name = locale != nullptr ? locale : "C";
    return name == "C" || name == "POSIX";
}

// Orders the entries of a table and a LANGID by LANGID.
struct ByLangid {
    bool operator()(const TableEntry &entry, WORD langid) const {
        return entry.langid < langid;
    }
    bool operator()(WORD langid, const TableEntry &entry) const {
        return langid < entry.langid;
    }
};

// The texts of `langid` in `table`, which is sorted by LANGID.
std::span<const TableEntry> texts_of(std::span<const TableEntry> table, WORD langid) {
    auto [first, last] = std::equal_range(table.begin(), table.end(), langid, ByLangid());
    return {first, last};
}

// Whether the locale's codeset writes each character of the table
// `langid`, as itself or as its best fit: a language whose letters it
// cannot hold, or a codeset without a table here, would show a line of
// '?', so such a user reads English instead.
bool codeset_shows(WORD langid) {
    std::optional<UINT> code_page = locale_table_code_page();
    if (!code_page) {
        return false;
    }
    // The string table holds blocks, each of sixteen counted texts.
    for (const TableEntry &entry : std::span(string_table, string_table_size)) {
        for (UINT index = 0; entry.langid == langid && index < STRINGS_PER_BLOCK; ++index) {
            if (!code_page_holds(*code_page, string_block_text(table_texts + entry.offset,
                                                               entry.length, index))) {
                return false;
            }
        }
    }
    for (const TableEntry &entry :
         texts_of(std::span(system_text_table, system_text_table_size), langid)) {
        if (!code_page_holds(*code_page, WideView(table_texts + entry.offset, entry.length))) {
            return false;
        }
    }
    return true;
}

// The table of `name` when the locale's codeset can show it.
std::optional<WORD> shown_table_of_locale(std::string_view name) {
    std::optional<WORD> langid = table_of_locale(name);
    return langid && codeset_shows(*langid) ? langid : std::nullopt;
}

// The first entry of the colon list `list` that has a table the codeset
// can show.
std::optional<WORD> table_of_language_list(std::string_view list) {
    while (!list.empty()) {
        std::size_t colon = list.find(':');
        std::string_view entry = list.substr(0, colon);
        if (std::optional<WORD> langid =
                entry.empty() ? std::nullopt : shown_table_of_locale(entry)) {
            return langid;
        }
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return std::nullopt;
}

} // namespace

WORD langid_for_locale(const char *locale) {
    return table_of_locale(locale != nullptr ? locale : "").value_or(LANGID_ENGLISH_US);
}

WORD user_langid() {
    const char *locale = nullptr;
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value != nullptr && value[0] != 0) {
            locale = value;
            break;
        }
    }
    const char *languages = std::getenv("LANGUAGE");
    if (!is_c_locale(locale) && languages != nullptr && languages[0] != 0) {
        return table_of_language_list(languages).value_or(LANGID_ENGLISH_US);
    }
    return shown_table_of_locale(locale != nullptr ? locale : "").value_or(LANGID_ENGLISH_US);
}

// The user's language and the string table as the module's resources.

LANGID GetThreadUILanguage() {
    return user_langid();
}

namespace {

WORD block_number(LPCWSTR name) {
    return static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
}

// Entries against a block number, in the order of the table.
struct BlockOrder {
    bool operator()(const TableEntry &entry, WORD block) const {
        return entry.id < block;
    }
    bool operator()(WORD block, const TableEntry &entry) const {
        return block < entry.id;
    }
};

// The entries of string block `name`, one a language, side by side in the
// table; none, with the last error set, when the table lacks the block. The
// built-in table holds string blocks only, numbered, never named (a name's
// address is no number); another type is not implemented here.
std::span<const TableEntry> block_entries(LPCWSTR type, LPCWSTR name) {
    if (type != RT_STRING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    std::span<const TableEntry> table(string_table, string_table_size);
    auto [first, last] =
        std::equal_range(table.begin(), table.end(), block_number(name), BlockOrder{});
    if (reinterpret_cast<ULONG_PTR>(name) > 0xFFFF || first == last) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return {};
    }
    return {first, last};
}

} // namespace

WideView find_string(WORD langid, UINT id) {
    for (const TableEntry &entry : block_entries(
             RT_STRING, MAKEINTRESOURCEW(static_cast<WORD>(id / STRINGS_PER_BLOCK + 1)))) {
        if (entry.langid == langid) {
            return string_block_text(table_texts + entry.offset, entry.length,
                                     id % STRINGS_PER_BLOCK);
        }
    }
    return {};
}

// Every module of the process shares the one built-in table, so `module`
// is not examined; with no language files beside the command, the flags and
// the language of those files change nothing. The languages come in the
// order of their LANGIDs, as a module's resource directory holds them, until
// the callback asks to stop, which ends the enumeration as a success.
BOOL EnumResourceLanguagesExW(HMODULE module, LPCWSTR type, LPCWSTR name,
                              ENUMRESLANGPROCW enum_function, LONG_PTR parameter, DWORD, LANGID) {
    std::span<const TableEntry> entries = block_entries(type, name);
    for (const TableEntry &entry : entries) {
        if (enum_function(module, type, name, entry.langid, parameter) == FALSE) {
            break;
        }
    }
    return entries.empty() ? FALSE : TRUE;
}

// Exactly the language asked for: like Windows' own, this loader falls back
// to no other. The command always names one, never the neutral language.
HRSRC FindResourceExW(HMODULE, LPCWSTR type, LPCWSTR name, WORD language) {
    std::span<const TableEntry> entries = block_entries(type, name);
    for (const TableEntry &entry : entries) {
        if (entry.langid == language) {
            // The handle names the table's entry, which nothing writes.
            return reinterpret_cast<HRSRC>(const_cast<TableEntry *>(&entry));
        }
    }
    if (!entries.empty()) {
        SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    }
    return nullptr;
}

namespace {

const TableEntry &entry_of(HRSRC resource) {
    return *reinterpret_cast<const TableEntry *>(resource);
}

} // namespace

// The block lies in the command's own read-only data: loading it is
// finding it.
HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    return const_cast<WCHAR *>(table_texts + entry_of(resource).offset);
}

LPVOID LockResource(HGLOBAL resource_data) {
    return resource_data;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    return entry_of(resource).length * sizeof(WCHAR);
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

// Language 0 is the user's, as GetThreadUILanguage gives it; the line-width bits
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
