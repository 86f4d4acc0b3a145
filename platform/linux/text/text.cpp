// Linux backend, text: CompareStringW.
#include "platform/linux/text/utf.h"

#include <locale.h>
#include <wctype.h>

#include <cstddef>

// Comparison of UTF-16 texts, with letter case ignored on request.
//
// Texts are compared code point by code point (a surrogate pair is one code
// point, a lone surrogate stands for itself). Ignoring case folds each code
// point to the lower case of its upper case, so that ς, σ and Σ, or ſ, s and
// S, are one letter. The mappings come from the C.UTF-8 locale, the same for
// every user; without it only ASCII letters fold. A mapping that changes the
// length (ß to SS) is not applied. The order is that of the folded code
// points, not a linguistic one: only equality is relied upon.

namespace {

struct TextCursor {
    const WCHAR *unit;
    const WCHAR *end;
};

// Null when the locale is missing.
locale_t case_locale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

// ASCII folds alike in every locale, so options and most names never load
// the locale.
char32_t fold_case(char32_t code_point) {
    if (code_point < 0x80) {
        return ascii_lower(code_point);
    }
    locale_t locale = case_locale();
    if (locale == locale_t{}) {
        return code_point;
    }
    auto wide = static_cast<wint_t>(code_point);
    return static_cast<char32_t>(towlower_l(towupper_l(wide, locale), locale));
}

// Reads the code point at the cursor and steps past it.
char32_t next_code_point(TextCursor &cursor) {
    char32_t first = *cursor.unit++;
    if (is_high_surrogate(first) && cursor.unit != cursor.end && is_low_surrogate(*cursor.unit)) {
        char32_t second = *cursor.unit++;
        return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
    }
    return first;
}

// A negative count means the text ends at its NUL.
TextCursor text_cursor(const WCHAR *text, int count) {
    std::size_t length = count < 0 ? wide_length(text) : static_cast<std::size_t>(count);
    return {text, text + length};
}

} // namespace

// Every locale is compared alike, and flags other than NORM_IGNORECASE are
// accepted without effect: the command asks for nothing else.
int CompareStringW(LCID /*locale*/, DWORD flags, LPCWSTR string1, int count1, LPCWSTR string2,
                   int count2) {
    if (string1 == nullptr || string2 == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool ignore_case = (flags & NORM_IGNORECASE) != 0;
    TextCursor first = text_cursor(string1, count1);
    TextCursor second = text_cursor(string2, count2);
    while (first.unit != first.end && second.unit != second.end) {
        char32_t a = next_code_point(first);
        char32_t b = next_code_point(second);
        if (ignore_case) {
            a = fold_case(a);
            b = fold_case(b);
        }
        if (a != b) {
            return a < b ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
        }
    }
    if (first.unit != first.end) {
        return CSTR_GREATER_THAN;
    }
    return second.unit != second.end ? CSTR_LESS_THAN : CSTR_EQUAL;
}
