// Linux backend, text: the code pages of the locale's codesets, read by
// hand from the variables so that the C library's locale tables are never
// loaded for a message, and WideCharToMultiByte.
#include "platform/linux/text/code_pages.h"

#include "platform/linux/text/utf.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

namespace {

// A codeset name compared as the C library does: letters in any case, with
// or without '-' and '_'.
std::string folded_codeset(std::string_view name) {
    std::string folded;
    for (char unit : name) {
        if (unit != '-' && unit != '_') {
            folded += ascii_lower(unit);
        }
    }
    return folded;
}

struct CodesetName {
    const char *folded;
    UINT code_page;
};

constexpr CodesetName CODESETS[] = {
    {"utf8", CP_UTF8},
    {"iso88591", CP_ISO_8859_1},
    {"iso885915", CP_ISO_8859_15},
    {"ansix3.41968", CP_US_ASCII},
    {"ascii", CP_US_ASCII},
    {"usascii", CP_US_ASCII},
};

// The code page of a locale name "ll_TT.codeset@modifier". A locale without
// a codeset, or with one that no conversion here knows, is written as
// ASCII, which every such codeset holds; so is the C locale.
UINT code_page_of_locale(std::string_view locale) {
    std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) {
        return CP_US_ASCII;
    }
    std::string_view codeset = locale.substr(dot + 1);
    std::string folded = folded_codeset(codeset.substr(0, codeset.find('@')));
    for (const CodesetName &name : CODESETS) {
        if (folded == name.folded) {
            return name.code_page;
        }
    }
    return CP_US_ASCII;
}

// The characters of ISO 8859-15 that differ from ISO 8859-1, with their byte.
constexpr std::pair<char32_t, unsigned char> LATIN_9_CHANGES[] = {
    {0x20AC, 0xA4}, {0x0160, 0xA6}, {0x0161, 0xA8}, {0x017D, 0xB4},
    {0x017E, 0xB8}, {0x0152, 0xBC}, {0x0153, 0xBD}, {0x0178, 0xBE},
};

// The byte of `code_point` in a single-byte code page, or `fallback`. A
// byte of a name that is not UTF-8 (U+DC80 + byte) is written back as it
// is where the codeset has bytes above ASCII: such a name was written in
// the locale's own codeset.
int single_byte_of(UINT code_page, char32_t code_point) {
    if (code_point < 0x80) {
        return static_cast<int>(code_point);
    }
    if (code_page == CP_US_ASCII) {
        return -1;
    }
    if (code_point >= 0xDC80 && code_point <= 0xDCFF) {
        return static_cast<int>(code_point - 0xDC00);
    }
    if (code_page == CP_ISO_8859_15) {
        for (const auto &[changed, byte] : LATIN_9_CHANGES) {
            if (code_point == changed) {
                return byte;
            }
            if (code_point == byte) {
                return -1;
            }
        }
    }
    return code_point < 0x100 ? static_cast<int>(code_point) : -1;
}

// The bytes of `text` in a single-byte code page at `out` unless it is
// null, `fallback` for each character it cannot hold (a surrogate pair is
// one); their count. `used_fallback` tells whether one was needed.
std::size_t write_single_bytes(WideView text, UINT code_page, char fallback, char *out,
                               bool &used_fallback) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i, ++count) {
        char32_t code_point = text[i];
        if (is_high_surrogate(code_point) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            code_point = 0x10000;
            ++i;
        }
        int byte = single_byte_of(code_page, code_point);
        used_fallback = used_fallback || byte < 0;
        if (out != nullptr) {
            out[count] = byte < 0 ? fallback : static_cast<char>(byte);
        }
    }
    return count;
}

bool is_known_code_page(UINT code_page) {
    return code_page == CP_UTF8 || code_page == CP_US_ASCII || code_page == CP_ISO_8859_1 ||
           code_page == CP_ISO_8859_15;
}

} // namespace

// The bytes of `text` in `code_page`, '?' for what it cannot hold.
std::size_t write_in_code_page(WideView text, UINT code_page, char *out) {
    bool used_fallback = false;
    return code_page == CP_UTF8 ? write_bytes(text, out)
                                : write_single_bytes(text, code_page, '?', out, used_fallback);
}

UINT locale_code_page() {
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value != nullptr && value[0] != 0) {
            return code_page_of_locale(value);
        }
    }
    return CP_US_ASCII;
}

// `flags` are accepted and ignored: text that is not valid UTF-16 turns
// back into the bytes it came from rather than being refused or replaced.
// The single-byte code pages take '?', or the caller's character, for what
// they cannot hold.
int WideCharToMultiByte(UINT code_page, DWORD, LPCWSTR wide_text, int wide_count,
                        LPSTR multi_byte_text, int multi_byte_size, LPCSTR default_char,
                        BOOL *used_default_char) {
    // As on Windows, UTF-8 takes no default character.
    bool utf_8 = code_page == CP_UTF8;
    if (!is_known_code_page(code_page) || wide_text == nullptr || wide_count == 0 ||
        wide_count < -1 || multi_byte_size < 0 ||
        (multi_byte_text == nullptr && multi_byte_size != 0) ||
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
                     : write_single_bytes(text, code_page, fallback, out, used_fallback);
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
