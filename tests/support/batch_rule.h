// The published rule for the parameters of a batch file, written again
// independently of launcher/batch_parameters.cpp, for the tests to compare
// against.
#pragma once

#include "platform/wide_text.h"

#include <algorithm>

// - an argument is quoted when it is empty, ends in a backslash, or holds a
//   control character or an ASCII character other than a letter, a digit
//   and # $ * + - . / : ? @ \ _;
// - a double quote is doubled, and so are the backslashes right before it;
// - a '%' becomes %%cd:~,%, an empty piece of the variable cd;
// - inside quotes, a final run of backslashes is doubled.
// Appends one argument in its form to `out`; the caller writes the single
// space between arguments.
inline void append_published_batch_argument(WideView argument, WideString &out) {
    const WideView inert = WIDE_LITERAL("#$*+-./:?@\\_");
    bool quote = argument.empty() || argument.back() == WCHAR('\\');
    for (WCHAR unit : argument) {
        bool letter_or_digit = (unit >= WCHAR('a') && unit <= WCHAR('z')) ||
                               (unit >= WCHAR('A') && unit <= WCHAR('Z')) ||
                               (unit >= WCHAR('0') && unit <= WCHAR('9'));
        bool control = unit <= 0x1F || (unit >= 0x7F && unit <= 0x9F);
        if (control || (unit < 0x80 && !letter_or_digit && inert.find(unit) == WideView::npos)) {
            quote = true;
        }
    }
    if (quote) {
        out += WCHAR('"');
    }
    for (std::size_t i = 0; i < argument.size();) {
        if (argument[i] == WCHAR('\\')) {
            // A run before a quote, or before the closing quote, is doubled.
            std::size_t end = std::min(argument.find_first_not_of(WCHAR('\\'), i), argument.size());
            bool doubled = end < argument.size() ? argument[end] == WCHAR('"') : quote;
            out.append((end - i) * (doubled ? 2 : 1), WCHAR('\\'));
            i = end;
            continue;
        }
        if (argument[i] == WCHAR('"')) {
            out += WIDE_LITERAL("\"\"");
        } else if (argument[i] == WCHAR('%')) {
            out += WIDE_LITERAL("%%cd:~,%");
        } else {
            out += argument[i];
        }
        ++i;
    }
    if (quote) {
        out += WCHAR('"');
    }
}
