// Splitting a Windows command line back into argv, the same on every build.
#include "platform/command_line.h"

namespace {

bool is_blank(WCHAR unit) {
    return unit == WCHAR(' ') || unit == WCHAR('\t');
}

// Skips the blanks at `position`.
std::size_t skip_blanks(WideView text, std::size_t position) {
    while (position < text.size() && is_blank(text[position])) {
        ++position;
    }
    return position;
}

// The program name: quotes toggle grouping and are dropped, backslashes are
// plain characters, a blank outside quotes ends it. "C:\a b"\x gives C:\a b\x.
std::size_t read_program_name(WideView text, WideString &name) {
    bool quoted = false;
    std::size_t position = 0;
    for (; position < text.size(); ++position) {
        WCHAR unit = text[position];
        if (unit == WCHAR('"')) {
            quoted = !quoted;
        } else if (!quoted && is_blank(unit)) {
            break;
        } else {
            name += unit;
        }
    }
    return position;
}

// One argument from `position`, which is not blank; returns where it ends.
// - a run of n backslashes before a double quote gives n / 2 backslashes,
//   and the quote is literal when n is odd, else it groups;
// - a grouping quote inside a quoted part that another quote follows gives
//   one literal quote and the part goes on;
// - a blank outside quotes ends the argument; other units are copied.
// For example a\\\"b "c d" "" e""f gives a\"b, c d, the empty argument and
// ef.
std::size_t read_argument(WideView text, std::size_t position, WideString &argument) {
    bool quoted = false;
    while (position < text.size()) {
        WCHAR unit = text[position];
        if (unit == WCHAR('\\')) {
            std::size_t run = 0;
            while (position < text.size() && text[position] == WCHAR('\\')) {
                ++run;
                ++position;
            }
            bool before_quote = position < text.size() && text[position] == WCHAR('"');
            argument.append(before_quote ? run / 2 : run, WCHAR('\\'));
            if (before_quote && run % 2 == 1) {
                argument += WCHAR('"');
                ++position;
            }
        } else if (unit == WCHAR('"')) {
            if (quoted && position + 1 < text.size() && text[position + 1] == WCHAR('"')) {
                argument += WCHAR('"');
                ++position;
            } else {
                quoted = !quoted;
            }
            ++position;
        } else if (!quoted && is_blank(unit)) {
            break;
        } else {
            argument += unit;
            ++position;
        }
    }
    return position;
}

void split_arguments(WideView text, std::size_t position, std::vector<WideString> &arguments) {
    for (position = skip_blanks(text, position); position < text.size();
         position = skip_blanks(text, position)) {
        WideString argument;
        position = read_argument(text, position, argument);
        arguments.push_back(std::move(argument));
    }
}

} // namespace

std::vector<WideString> split_command_line(WideView command_line) {
    std::vector<WideString> arguments(1);
    std::size_t position = read_program_name(command_line, arguments[0]);
    split_arguments(command_line, position, arguments);
    return arguments;
}

std::vector<WideString> split_parameters(WideView parameters) {
    std::vector<WideString> arguments;
    split_arguments(parameters, 0, arguments);
    return arguments;
}
