#include "launcher/parameters.h"

#include "launcher/launch_settings.h"
#include "messages/messages.h"
#include "platform/wide_text.h"

#include <algorithm>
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

// One argument in the form its contents give: "" when empty, quoted when
// it holds a space or a tab (its final backslash run doubled), escaped when
// it holds a double quote, otherwise unchanged.
WCHAR *write_form(WideView argument, Contents contents, WCHAR *out) {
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

WCHAR *write_argument(WideView argument, WCHAR *out) {
    return write_form(argument, contents_of(argument), out);
}

// The most units of an argument's form: itself when it stands unchanged;
// otherwise each unit with one backslash, and two quotes.
std::size_t most_units(WideView argument, Contents contents) {
    bool unchanged = !argument.empty() && !contents.blank && !contents.double_quote;
    return unchanged ? argument.size() : 2 * argument.size() + 2;
}

// The parameter string, with COMMAND_LINE_ROOM units free before it, in a
// block first of the size that the arguments fill when they stand
// unchanged, as most do: a long block takes huge pages only where its text
// fills them (a page that a bound alone reached would count whole). Before
// an argument whose form may not fit, the block grows, by an eighth at
// least; growing a long block moves its pages, not its text. Null when
// memory runs out.
LPWSTR join_with_room(WCHAR *const *arguments, std::size_t &length) {
    std::size_t units_left = 0;
    std::size_t count_left = 0;
    for (WCHAR *const *argument = arguments; *argument != nullptr; ++argument) {
        units_left += wide_length(*argument);
        ++count_left;
    }
    std::size_t capacity = COMMAND_LINE_ROOM + units_left + count_left + 1;
    auto *block = static_cast<LPWSTR>(HeapAlloc(GetProcessHeap(), 0, capacity * sizeof(WCHAR)));
    if (block == nullptr) {
        return nullptr;
    }
    std::size_t used = COMMAND_LINE_ROOM;
    for (WCHAR *const *argument = arguments; *argument != nullptr; ++argument) {
        WideView text(*argument, wide_length(*argument));
        Contents contents = contents_of(text);
        units_left -= text.size();
        --count_left;
        // A separator, the form, then the rest unchanged and the NUL.
        std::size_t needed = used + 1 + most_units(text, contents) + units_left + count_left + 1;
        if (needed > capacity) {
            capacity = std::max(needed, capacity + capacity / 8);
            auto *grown = static_cast<LPWSTR>(
                HeapReAlloc(GetProcessHeap(), 0, block, capacity * sizeof(WCHAR)));
            if (grown == nullptr) {
                HeapFree(GetProcessHeap(), 0, block);
                return nullptr;
            }
            block = grown;
        }
        WCHAR *out = block + used;
        if (argument != arguments) {
            *out++ = WCHAR(' ');
        }
        used = static_cast<std::size_t>(write_form(text, contents, out) - block);
    }
    block[used] = 0;
    length = used - COMMAND_LINE_ROOM;
    return block + COMMAND_LINE_ROOM;
}

// `typed`, with COMMAND_LINE_ROOM units free before it, as join_with_room
// lays out its text; null when memory runs out.
LPWSTR copy_with_room(const WCHAR *typed, std::size_t &length) {
    length = wide_length(typed);
    auto *block = static_cast<LPWSTR>(
        HeapAlloc(GetProcessHeap(), 0, (COMMAND_LINE_ROOM + length + 1) * sizeof(WCHAR)));
    if (block == nullptr) {
        return nullptr;
    }
    std::char_traits<WCHAR>::copy(block + COMMAND_LINE_ROOM, typed, length + 1);
    return block + COMMAND_LINE_ROOM;
}

// The parameter string as build_parameters made it, its length, and
// whether it is the arguments joined.
struct BuiltParameters {
    const WCHAR *text;
    std::size_t length;
    bool joined;
};
BuiltParameters built_parameters{};

void keep_parameters(LPWSTR parameters, std::size_t length, bool joined) {
    launch_settings.exec_info.lpParameters = parameters;
    built_parameters = {parameters, length, joined};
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
void build_parameters(WCHAR *const *arguments, const WCHAR *typed) {
    std::size_t length = 0;
    LPWSTR parameters =
        typed != nullptr ? copy_with_room(typed, length) : join_with_room(arguments, length);
    if (parameters == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, WIDE_LITERAL(""));
    }
    keep_parameters(parameters, length, typed == nullptr);
}

void use_joined_parameters(WCHAR *const *arguments) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    if (built_parameters.joined) {
        return;
    }
    std::size_t length = 0;
    LPWSTR parameters = join_with_room(arguments, length);
    if (parameters == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, exec_info.lpFile);
    }
    // The typed text goes, unless something else holds lpParameters now.
    if (exec_info.lpParameters == built_parameters.text) {
        HeapFree(GetProcessHeap(), 0,
                 const_cast<LPWSTR>(built_parameters.text) - COMMAND_LINE_ROOM);
    }
    keep_parameters(parameters, length, true);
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
