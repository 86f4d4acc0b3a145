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

// Where the run that begins at `position`, which an argument takes
// unchanged, ends: at a backslash or a double quote always, at a blank
// outside quotes. Most of a long argument is one run, searched in blocks.
std::size_t run_end(WideView text, std::size_t position, bool quoted) {
    WCHAR space = quoted ? WCHAR('"') : WCHAR(' ');
    WCHAR tab = quoted ? WCHAR('"') : WCHAR('\t');
    return position +
           wide_find_first_of(text.substr(position), WCHAR('\\'), WCHAR('"'), space, tab);
}

// The argument being read, built from pieces of the text: a view of the
// text as long as each piece follows the one before, a copy in the
// reader's buffer from the first piece that does not.
struct Pieces {
    ArgumentBuffer &buffer;
    // The most units the argument can have: the rest of the text.
    std::size_t room;
    WideView view{};
    // Where the copy goes on; null while there is none.
    WCHAR *end = nullptr;

    void add(WideView piece) {
        if (piece.empty()) {
            return;
        }
        if (end != nullptr) {
            end = std::char_traits<WCHAR>::copy(end, piece.data(), piece.size()) + piece.size();
        } else if (view.empty()) {
            view = piece;
        } else if (view.data() + view.size() == piece.data()) {
            view = WideView(view.data(), view.size() + piece.size());
        } else {
            // Left uninitialised: only what the copy writes is touched.
            if (buffer.capacity < room) {
                buffer.units.reset(new WCHAR[room]);
                buffer.capacity = room;
            }
            end = buffer.units.get();
            add(view);
            add(piece);
        }
    }

    WideView argument() const {
        return end != nullptr ? WideView(buffer.units.get(), end - buffer.units.get()) : view;
    }
};

// One argument from `position`, which is not blank; returns where it ends.
// - a run of n backslashes before a double quote gives n / 2 backslashes,
//   and the quote is literal when n is odd, else it groups;
// - a grouping quote inside a quoted part that another quote follows gives
//   one literal quote and the part goes on;
// - a blank outside quotes ends the argument; other units are copied.
// For example a\\\"b "c d" "" e""f gives a\"b, c d, the empty argument and
// ef.
std::size_t read_argument(WideView text, std::size_t position, Pieces &argument) {
    bool quoted = false;
    while (position < text.size()) {
        std::size_t end = run_end(text, position, quoted);
        argument.add(text.substr(position, end - position));
        position = end;
        if (position == text.size()) {
            break;
        }
        WCHAR unit = text[position];
        if (unit == WCHAR('\\')) {
            std::size_t start = position;
            while (position < text.size() && text[position] == WCHAR('\\')) {
                ++position;
            }
            std::size_t run = position - start;
            bool before_quote = position < text.size() && text[position] == WCHAR('"');
            argument.add(text.substr(start, before_quote ? run / 2 : run));
            if (before_quote && run % 2 == 1) {
                argument.add(text.substr(position, 1));
                ++position;
            }
        } else if (unit == WCHAR('"')) {
            if (quoted && position + 1 < text.size() && text[position + 1] == WCHAR('"')) {
                argument.add(text.substr(position, 1));
                ++position;
            } else {
                quoted = !quoted;
            }
            ++position;
        } else {
            // A blank outside quotes.
            break;
        }
    }
    return position;
}

void add_arguments(WideView parameters, std::vector<WideString> &arguments) {
    ArgumentReader reader(parameters);
    for (WideView argument; reader.next(argument);) {
        arguments.emplace_back(argument);
    }
}

} // namespace

// The program name: quotes toggle grouping and are dropped, backslashes are
// plain characters, a blank outside quotes ends it. "C:\a b"\x gives C:\a b\x.
std::size_t read_program_name(WideView command_line, WideString &name) {
    bool quoted = false;
    std::size_t position = 0;
    for (; position < command_line.size(); ++position) {
        WCHAR unit = command_line[position];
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

bool ArgumentReader::next(WideView &argument) {
    position_ = skip_blanks(text_, position_);
    if (position_ == text_.size()) {
        return false;
    }
    Pieces pieces{buffer_, text_.size() - position_};
    position_ = read_argument(text_, position_, pieces);
    argument = pieces.argument();
    return true;
}

std::size_t ArgumentReader::next_start() const {
    return skip_blanks(text_, position_);
}

std::size_t argument_start(WideView command_line, std::size_t index) {
    if (index == 0) {
        return 0;
    }
    WideString name;
    std::size_t parameters = read_program_name(command_line, name);
    ArgumentReader reader(command_line.substr(parameters));
    WideView argument;
    for (std::size_t i = 1; i < index && reader.next(argument); ++i) {
    }
    return parameters + reader.next_start();
}

std::vector<WideString> split_command_line(WideView command_line) {
    std::vector<WideString> arguments(1);
    std::size_t position = read_program_name(command_line, arguments[0]);
    add_arguments(command_line.substr(position), arguments);
    return arguments;
}

std::vector<WideString> split_parameters(WideView parameters) {
    std::vector<WideString> arguments;
    add_arguments(parameters, arguments);
    return arguments;
}
