#include "launcher/parameters.h"

#include "launcher/launch_settings.h"
#include "messages/messages.h"
#include "platform/wide_text.h"

#include <cstring>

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

namespace {

// The arguments joined in one block of the worst-case size, with `room`
// units of the block free before the text: per argument every unit grown
// to `growth` units, two quotes and a separator; then the NUL. Sizing the
// forms exactly would read each argument once more, and the pages of the
// block that stay unwritten cost nothing.
LPWSTR join_in_block(WCHAR *const *arguments, std::size_t growth, ArgumentWriter write,
                     std::size_t room, std::size_t *length) {
    std::size_t capacity = room + 1;
    for (WCHAR *const *argument = arguments; *argument != nullptr; ++argument) {
        capacity += growth * wide_length(*argument) + 3;
    }
    auto *block = static_cast<LPWSTR>(HeapAlloc(GetProcessHeap(), 0, capacity * sizeof(WCHAR)));
    if (block == nullptr) {
        return nullptr;
    }
    WCHAR *parameters = block + room;
    WCHAR *out = parameters;
    for (WCHAR *const *argument = arguments; *argument != nullptr; ++argument) {
        if (argument != arguments) {
            *out++ = WCHAR(' ');
        }
        out = write(WideView(*argument, wide_length(*argument)), out);
    }
    *out = 0;
    if (length != nullptr) {
        *length = static_cast<std::size_t>(out - parameters);
    }
    return parameters;
}

} // namespace

LPWSTR join_arguments(WCHAR *const *arguments, std::size_t growth, ArgumentWriter write) {
    return join_in_block(arguments, growth, write, 0, nullptr);
}

// A unit grows at most to itself and one backslash.
LPWSTR join_parameters(WCHAR *const *arguments) {
    return join_arguments(arguments, 2, write_argument);
}

namespace {

// The parameter string as build_parameters made it, and its length.
struct BuiltParameters {
    const WCHAR *text;
    std::size_t length;
};
BuiltParameters built_parameters{};

} // namespace

// Without its parameter string the child would start without its
// arguments: the command ends instead, before anything is launched. No
// file is resolved yet, and the text of this error names none.
void build_parameters(WCHAR *const *arguments) {
    std::size_t length = 0;
    LPWSTR parameters = join_in_block(arguments, 2, write_argument, COMMAND_LINE_ROOM, &length);
    if (parameters == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, WIDE_LITERAL(""));
    }
    launch_settings.exec_info.lpParameters = parameters;
    built_parameters = {parameters, length};
}

LPWSTR compose_command_line(const WCHAR *file) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    bool built = exec_info.lpParameters == built_parameters.text;
    std::size_t room = built ? COMMAND_LINE_ROOM : 0;
    std::size_t length = built ? built_parameters.length : wide_length(exec_info.lpParameters);
    std::size_t file_length = wide_length(file);
    std::size_t prefix = file_length + 3;
    LPWSTR block = const_cast<LPWSTR>(exec_info.lpParameters) - room;
    // Moved up within the memory they were written in, long parameters
    // cost no fresh pages, as a copy would.
    if (prefix > room) {
        block = static_cast<LPWSTR>(
            HeapReAlloc(GetProcessHeap(), 0, block, (prefix + length + 1) * sizeof(WCHAR)));
        if (block == nullptr) {
            fatal_string_error(ERROR_OUTOFMEMORY, file);
        }
        std::memmove(block + prefix, block + room, (length + 1) * sizeof(WCHAR));
        room = prefix;
    }
    LPWSTR command_line = block + room - prefix;
    command_line[0] = WCHAR('"');
    std::char_traits<WCHAR>::copy(command_line + 1, file, file_length);
    command_line[file_length + 1] = WCHAR('"');
    command_line[file_length + 2] = WCHAR(' ');
    exec_info.lpParameters = block + room;
    return command_line;
}
