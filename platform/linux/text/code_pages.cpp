// Linux backend, text: the code pages of the locale's codesets, read by
// hand from the variables so that the C library's locale tables are never
// loaded for a message, the single-byte ones from the generated tables
// (code_page_tables.h), and WideCharToMultiByte.
#include "platform/linux/text/code_pages.h"

#include "platform/linux/text/code_page_tables.h"
#include "platform/linux/text/utf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

namespace {

// A codeset name as the C library compares them: its letters in lower case
// and its digits, nothing else. Written into `out`, with no allocation, so
// that a message about a lack of memory still finds its codeset; false when
// it is too long to be a name of the tables.
bool normalize_codeset(std::string_view name, char (&out)[sizeof CodesetName::name]) {
    std::size_t length = 0;
    for (char unit : name) {
        char lower = ascii_lower(unit);
        if ((lower < 'a' || lower > 'z') && (lower < '0' || lower > '9')) {
            continue;
        }
        if (length + 1 == sizeof out) {
            return false;
        }
        out[length++] = lower;
    }
    out[length] = 0;
    return true;
}

// The code page of a codeset's name, if it has one here.
std::optional<UINT> code_page_of_codeset(std::string_view codeset) {
    char name[sizeof CodesetName::name];
    if (!normalize_codeset(codeset, name)) {
        return std::nullopt;
    }
    if (std::strcmp(name, "utf8") == 0) {
        return CP_UTF8;
    }
    for (const CodesetName &entry : std::span(codeset_names, codeset_names_size)) {
        if (std::strcmp(name, entry.name) == 0) {
            return entry.code_page;
        }
    }
    return std::nullopt;
}

// The code page of a locale name "ll_TT.codeset@modifier". A locale without
// a codeset is written as ASCII, which every codeset holds; so is the C
// locale.
std::optional<UINT> code_page_of_locale(std::string_view locale) {
    std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) {
        return CP_US_ASCII;
    }
    std::string_view codeset = locale.substr(dot + 1);
    return code_page_of_codeset(codeset.substr(0, codeset.find('@')));
}

// The generated table of a single-byte code page, or null.
const SingleByteCodePage *single_byte_code_page(UINT code_page) {
    for (const SingleByteCodePage &page :
         std::span(single_byte_code_pages, single_byte_code_pages_size)) {
        if (page.code_page == code_page) {
            return &page;
        }
    }
    return nullptr;
}

// The byte of `code_point` in the code page's bytes above ASCII, or -1.
int byte_above_ascii(const SingleByteCodePage &page, char32_t code_point) {
    std::span bytes(code_page_bytes + page.first, page.count);
    auto found = std::lower_bound(
        bytes.begin(), bytes.end(), code_point,
        [](const CodePointByte &entry, char32_t wanted) { return entry.code_point < wanted; });
    return found != bytes.end() && found->code_point == code_point ? found->byte : -1;
}

// The ASCII character that stands for `code_point`, or -1.
int best_fit_of(char32_t code_point) {
    std::span fits(best_fits, best_fits_size);
    auto found = std::lower_bound(
        fits.begin(), fits.end(), code_point,
        [](const BestFit &entry, char32_t wanted) { return entry.code_point < wanted; });
    return found != fits.end() && found->code_point == code_point ? found->fit : -1;
}

// The byte of `code_point` in a single-byte code page, else that of its
// best fit, else -1. A byte of a name that is not UTF-8 (U+DC80 + byte) is
// written back as it is where the codeset has bytes above ASCII: such a
// name was written in the locale's own codeset.
int single_byte_of(const SingleByteCodePage &page, char32_t code_point) {
    if (code_point < 0x80) {
        return static_cast<int>(code_point);
    }
    if (code_point >= 0xDC80 && code_point <= 0xDCFF) {
        return page.count != 0 ? static_cast<int>(code_point - 0xDC00) : -1;
    }
    int byte = byte_above_ascii(page, code_point);
    return byte >= 0 ? byte : best_fit_of(code_point);
}

// The bytes of `text` in a single-byte code page at `out` unless it is
// null, `fallback` for each character it cannot hold (a surrogate pair is
// one); their count. `used_fallback` tells whether one was needed.
std::size_t write_single_bytes(WideView text, const SingleByteCodePage &page, char fallback,
                               char *out, bool &used_fallback) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i, ++count) {
        char32_t code_point = text[i];
        if (is_high_surrogate(code_point) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            code_point = 0x10000;
            ++i;
        }
        int byte = single_byte_of(page, code_point);
        used_fallback = used_fallback || byte < 0;
        if (out != nullptr) {
            out[count] = byte < 0 ? fallback : static_cast<char>(byte);
        }
    }
    return count;
}

} // namespace

bool code_page_holds(UINT code_page, WideView text) {
    const SingleByteCodePage *page = single_byte_code_page(code_page);
    bool used_fallback = false;
    if (page != nullptr) {
        write_single_bytes(text, *page, '?', nullptr, used_fallback);
    }
    return code_page == CP_UTF8 || (page != nullptr && !used_fallback);
}

// Every code page that locale_code_page answers but UTF-8 has a table.
std::size_t write_in_code_page(WideView text, UINT code_page, char *out) {
    const SingleByteCodePage *page = single_byte_code_page(code_page);
    bool used_fallback = false;
    return page == nullptr ? write_bytes(text, out)
                           : write_single_bytes(text, *page, '?', out, used_fallback);
}

std::optional<UINT> locale_table_code_page() {
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value != nullptr && value[0] != 0) {
            return code_page_of_locale(value);
        }
    }
    return CP_US_ASCII;
}

UINT locale_code_page() {
    return locale_table_code_page().value_or(CP_US_ASCII);
}

// `flags` are accepted and ignored: text that is not valid UTF-16 turns
// back into the bytes it came from rather than being refused or replaced,
// and a single-byte code page writes the best fit of a character it lacks,
// as Windows does without WC_NO_BEST_FIT_CHARS, before '?' or the caller's
// character.
int WideCharToMultiByte(UINT code_page, DWORD, LPCWSTR wide_text, int wide_count,
                        LPSTR multi_byte_text, int multi_byte_size, LPCSTR default_char,
                        BOOL *used_default_char) {
    // As on Windows, UTF-8 takes no default character.
    bool utf_8 = code_page == CP_UTF8;
    const SingleByteCodePage *page = single_byte_code_page(code_page);
    if ((!utf_8 && page == nullptr) || wide_text == nullptr || wide_count == 0 || wide_count < -1 ||
        multi_byte_size < 0 || (multi_byte_text == nullptr && multi_byte_size != 0) ||
        (utf_8 && (default_char != nullptr || used_default_char != nullptr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A count of -1 converts the terminating NUL as well.
    std::size_t units =
        wide_count == -1 ? wide_length(wide_text) + 1 : static_cast<std::size_t>(wide_count);
    // Converted in place: a message's bytes need no allocation here.
    WideView text(wide_text, units);
    char fallback = default_char != nullptr ? *default_char : '?';
    bool used_fallback = false;
    auto convert = [&](char *out) {
        return utf_8 ? write_bytes(text, out)
                     : write_single_bytes(text, *page, fallback, out, used_fallback);
    };
    std::size_t size = convert(nullptr);
    if (used_default_char != nullptr) {
        *used_default_char = used_fallback ? TRUE : FALSE;
    }
    if (multi_byte_size == 0) {
        return static_cast<int>(size);
    }
    if (size > static_cast<std::size_t>(multi_byte_size)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    convert(multi_byte_text);
    return static_cast<int>(size);
}
