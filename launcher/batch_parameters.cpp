#include "launcher/batch_parameters.h"

#include "launcher/parameters.h"

namespace {

// Extensions on, which the form of '%' needs; delayed expansion off, so
// that '!' is plain; no AutoRun commands; then one command line.
constexpr WCHAR INTERPRETER_SWITCHES[] = WIDE_LITERAL("/e:ON /v:OFF /d /c ");

// What stands for one '%': a zero-length substring of the variable cd, so
// the interpreter finds no variable name to expand.
constexpr WideView PERCENT_FORM = WIDE_LITERAL("%%cd:~,%");

bool is_ascii_alphanumeric(WCHAR unit) {
    return (unit >= WCHAR('0') && unit <= WCHAR('9')) ||
           (unit >= WCHAR('A') && unit <= WCHAR('Z')) || (unit >= WCHAR('a') && unit <= WCHAR('z'));
}

bool is_control(WCHAR unit) {
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

// Every ASCII symbol but a few known to be inert is quoted, so that no
// operator of the interpreter stays outside quotes.
bool needs_batch_quotes(WideView argument) {
    if (argument.empty() || argument.back() == WCHAR('\\')) {
        return true;
    }
    constexpr WideView INERT = WIDE_LITERAL("#$*+-./:?@\\_");
    for (WCHAR unit : argument) {
        bool ascii_symbol =
            unit < 0x80 && !is_ascii_alphanumeric(unit) && INERT.find(unit) == WideView::npos;
        if (ascii_symbol || is_control(unit)) {
            return true;
        }
    }
    return false;
}

WCHAR *repeat(WCHAR *out, WCHAR unit, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        *out++ = unit;
    }
    return out;
}

// - a double quote is doubled, and the backslashes before it too;
// - a '%' becomes PERCENT_FORM;
// - inside quotes the final backslash run is doubled.
// For example say "hi" 100% becomes "say ""hi"" 100%%cd:~,%".
WCHAR *write_batch_argument(WideView argument, WCHAR *out) {
    bool quoted = needs_batch_quotes(argument);
    if (quoted) {
        *out++ = WCHAR('"');
    }
    std::size_t backslashes = 0;
    for (WCHAR unit : argument) {
        if (unit == WCHAR('\\')) {
            ++backslashes;
            *out++ = unit;
            continue;
        }
        if (unit == WCHAR('"')) {
            out = repeat(out, WCHAR('\\'), backslashes);
            *out++ = WCHAR('"');
            *out++ = WCHAR('"');
        } else if (unit == WCHAR('%')) {
            for (WCHAR form_unit : PERCENT_FORM) {
                *out++ = form_unit;
            }
        } else {
            *out++ = unit;
        }
        backslashes = 0;
    }
    if (quoted) {
        out = repeat(out, WCHAR('\\'), backslashes);
        *out++ = WCHAR('"');
    }
    return out;
}

} // namespace

bool batch_argument_is_safe(WideView argument) {
    return argument.find_first_of(WIDE_LITERAL("\r\n")) == WideView::npos;
}

// No unit grows beyond PERCENT_FORM.
LPWSTR join_batch_parameters(WCHAR *const *arguments) {
    return join_arguments(arguments, PERCENT_FORM.size(), write_batch_argument);
}

LPWSTR interpreter_parameters(const WCHAR *script, WCHAR *const *arguments) {
    LPWSTR joined = join_batch_parameters(arguments);
    if (joined == nullptr) {
        return nullptr;
    }
    // The switches with their NUL, three quotes, a space and the last quote.
    std::size_t count =
        std::size(INTERPRETER_SWITCHES) + wide_length(script) + wide_length(joined) + 5;
    auto *parameters = static_cast<LPWSTR>(HeapAlloc(GetProcessHeap(), 0, count * sizeof(WCHAR)));
    if (parameters != nullptr) {
        WCHAR *end = wide_append(parameters, INTERPRETER_SWITCHES);
        end = wide_append(wide_append(wide_append(end, WIDE_LITERAL("\"\"")), script),
                          WIDE_LITERAL("\""));
        if (joined[0] != 0) {
            end = wide_append(wide_append(end, WIDE_LITERAL(" ")), joined);
        }
        wide_append(end, WIDE_LITERAL("\""));
    }
    HeapFree(GetProcessHeap(), 0, joined);
    return parameters;
}
