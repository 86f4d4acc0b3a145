#include "launcher/parameters.h"

#include "launcher/launch_settings.h"
#include "messages/messages.h"
#include "platform/wide_text.h"

namespace {

// What in an argument changes its form. Most have neither, which blocks of
// units show at once; from the first blank or quote on, each unit is read.
struct Contents {
    bool blank;
    bool double_quote;
};

Contents contents_of(WideView argument) {
    unsigned blank = 0;
    unsigned double_quote = 0;
    std::size_t first =
        wide_find_first_of(argument, WCHAR(' '), WCHAR('\t'), WCHAR('"'), WCHAR('"'));
    for (WCHAR unit : argument.substr(first)) {
        blank |= unsigned(unit == WCHAR(' ')) | unsigned(unit == WCHAR('\t'));
        double_quote |= unsigned(unit == WCHAR('"'));
    }
    return {blank != 0, double_quote != 0};
}

// Copies `argument` so that every double quote stays literal:
// - a backslash is copied and counted;
// - a double quote gets the counted run doubled plus one backslash;
// - anything else ends the run.
// For example a\"b becomes a\\\"b. Returns the number of backslashes that
// end the argument.
std::size_t write_escaped(WideView argument, WCHAR *&out) {
    std::size_t backslashes = 0;
    for (WCHAR unit : argument) {
        if (unit == WCHAR('\\')) {
            ++backslashes;
        } else if (unit == WCHAR('"')) {
            for (std::size_t i = 0; i <= backslashes; ++i) {
                *out++ = WCHAR('\\');
            }
            backslashes = 0;
        } else {
            backslashes = 0;
        }
        *out++ = unit;
    }
    return backslashes;
}

// One argument in its form: "" when empty, quoted when it holds a space or a
// tab (its final backslash run doubled), escaped when it holds a double
// quote, otherwise unchanged.
WCHAR *write_argument(WideView argument, WCHAR *out) {
    Contents contents = contents_of(argument);
    if (argument.empty()) {
        *out++ = WCHAR('"');
        *out++ = WCHAR('"');
    } else if (contents.blank) {
        *out++ = WCHAR('"');
        for (std::size_t i = write_escaped(argument, out); i > 0; --i) {
            *out++ = WCHAR('\\');
        }
        *out++ = WCHAR('"');
    } else if (contents.double_quote) {
        write_escaped(argument, out);
    } else {
        out =
            std::char_traits<WCHAR>::copy(out, argument.data(), argument.size()) + argument.size();
    }
    return out;
}

} // namespace

LPWSTR join_arguments(WCHAR *const *arguments, std::size_t growth, ArgumentWriter write) {
    // Worst case per argument: every unit grown, two quotes, a separator;
    // then the NUL.
    std::size_t capacity = 1;
    for (WCHAR *const *argument = arguments; *argument != nullptr; ++argument) {
        capacity += growth * wide_length(*argument) + 3;
    }
    auto *parameters =
        static_cast<LPWSTR>(HeapAlloc(GetProcessHeap(), 0, capacity * sizeof(WCHAR)));
    if (parameters == nullptr) {
        return nullptr;
    }
    WCHAR *out = parameters;
    for (WCHAR *const *argument = arguments; *argument != nullptr; ++argument) {
        if (argument != arguments) {
            *out++ = WCHAR(' ');
        }
        out = write(WideView(*argument, wide_length(*argument)), out);
    }
    *out = 0;
    return parameters;
}

// A unit grows at most to itself and one backslash.
LPWSTR join_parameters(WCHAR *const *arguments) {
    return join_arguments(arguments, 2, write_argument);
}

// Without its parameter string the child would start without its
// arguments: the command ends instead, before anything is launched. No
// file is resolved yet, and the text of this error names none.
void build_parameters(WCHAR *const *arguments) {
    launch_settings.exec_info.lpParameters = join_parameters(arguments);
    if (launch_settings.exec_info.lpParameters == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, WIDE_LITERAL(""));
    }
}
