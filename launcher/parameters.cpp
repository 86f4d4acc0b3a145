#include "launcher/parameters.h"

#include "launcher/launch_settings.h"
#include "messages/messages.h"
#include "platform/wide_text.h"

#include <cstdlib>

namespace {

bool needs_quotes(WideView argument) {
    return argument.find_first_of(WIDE_LITERAL(" \t")) != WideView::npos;
}

bool has_double_quote(WideView argument) {
    return argument.find(WCHAR('"')) != WideView::npos;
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
    if (argument.empty()) {
        *out++ = WCHAR('"');
        *out++ = WCHAR('"');
    } else if (needs_quotes(argument)) {
        *out++ = WCHAR('"');
        for (std::size_t i = write_escaped(argument, out); i > 0; --i) {
            *out++ = WCHAR('\\');
        }
        *out++ = WCHAR('"');
    } else if (has_double_quote(argument)) {
        write_escaped(argument, out);
    } else {
        for (WCHAR unit : argument) {
            *out++ = unit;
        }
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
    auto *parameters = static_cast<LPWSTR>(std::malloc(capacity * sizeof(WCHAR)));
    if (parameters == nullptr) {
        return nullptr;
    }
    WCHAR *out = parameters;
    for (WCHAR *const *argument = arguments; *argument != nullptr; ++argument) {
        if (argument != arguments) {
            *out++ = WCHAR(' ');
        }
        out = write(WideView(*argument), out);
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
