// A model of how the command interpreter reads the line that starts a batch
// file, "/e:ON /v:OFF /d /c <rest>", written from the interpreter's own
// behaviour and not from the encoder: it says whether any variable would
// expand or any operator act, and what the batch file receives.
//
// The interpreter, step by step:
// 1. After /c, a rest that begins with a double quote and holds more than
//    two loses its first and its last double quote; what follows the last
//    one stays.
// 2. Percent expansion, as on a command line (not inside a batch file):
//    - a '%' with no other after it stays as it is;
//    - otherwise the text up to the next '%' names a variable, perhaps
//      with a modifier ("name:~start,length", "name:old=new"): a defined
//      one expands, an undefined one leaves its first '%' and scanning goes
//      on at the second, so "%%" leaves one '%';
//    - which variables are defined depends on the environment, so any
//      name that can expand is a fault, but for a piece of length 0 of a
//      variable that extensions always define, which is the empty text.
// 3. With delayed expansion off, '!' is plain. Each double quote turns
//    quoting on or off; outside quotes, '^' escapes and & | < > ( ) are
//    operators: any of them there is a fault.
// 4. The command is the first token, which here is quoted; %* is the rest
//    of the line after it and the delimiters that follow it, as written.
// 5. %1, %2, ... are the pieces of %* between delimiters (blank, tab, ',',
//    ';', '=') outside quotes, quotes kept.
// A program that the batch file hands %* to splits it by the runtime's
// rules (platform/command_line.h).
#pragma once

#include "platform/command_line.h"
#include "platform/wide_text.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

struct InterpreterReading {
    std::string fault; // empty when the line is read as data
    WideString command;
    WideString tail;                         // %*
    std::vector<WideString> batch_arguments; // %1, %2, ...
};

namespace interpreter_model {

constexpr WideView SWITCHES = WIDE_LITERAL("/e:ON /v:OFF /d /c ");

// Variables that the interpreter defines itself while extensions are on.
inline bool is_always_defined(WideView name) {
    for (WideView dynamic :
         {WideView(WIDE_LITERAL("cd")), WideView(WIDE_LITERAL("date")),
          WideView(WIDE_LITERAL("time")), WideView(WIDE_LITERAL("random")),
          WideView(WIDE_LITERAL("errorlevel")), WideView(WIDE_LITERAL("cmdextversion")),
          WideView(WIDE_LITERAL("cmdcmdline"))}) {
        if (equals_ignoring_ascii_case(name, dynamic)) {
            return true;
        }
    }
    return false;
}

// A number of the substring modifier: empty or all zeros reads as 0.
inline bool reads_as_zero(WideView digits) {
    return digits.find_first_not_of(WCHAR('0')) == WideView::npos;
}

// "name:~start,length" with a length of 0, of a variable always defined.
inline bool is_empty_piece(WideView reference) {
    std::size_t colon = reference.find(WIDE_LITERAL(":~"));
    if (colon == WideView::npos || !is_always_defined(reference.substr(0, colon))) {
        return false;
    }
    WideView numbers = reference.substr(colon + 2);
    std::size_t comma = numbers.find(WCHAR(','));
    if (comma == WideView::npos) {
        return false;
    }
    WideView start = numbers.substr(0, comma);
    bool start_is_number = start.find_first_not_of(WIDE_LITERAL("-0123456789")) == WideView::npos;
    return start_is_number && reads_as_zero(numbers.substr(comma + 1));
}

inline bool expand_percents(WideView line, WideString &out, std::string &fault) {
    std::size_t at = 0;
    while (at < line.size()) {
        if (line[at] != WCHAR('%')) {
            out += line[at++];
            continue;
        }
        std::size_t next = line.find(WCHAR('%'), at + 1);
        if (next == WideView::npos) {
            out.append(line.substr(at));
            return true;
        }
        WideView reference = line.substr(at + 1, next - at - 1);
        if (reference.empty()) {
            out += WCHAR('%');
            at = next;
        } else if (is_empty_piece(reference)) {
            at = next + 1;
        } else {
            fault = "a variable may expand at unit " + std::to_string(at);
            return false;
        }
    }
    return true;
}

inline bool is_delimiter(WCHAR unit) {
    return WideView(WIDE_LITERAL(" \t,;=")).find(unit) != WideView::npos;
}

inline bool find_operators(WideView line, std::string &fault) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == WCHAR('"')) {
            quoted = !quoted;
        } else if (!quoted && WideView(WIDE_LITERAL("^&|<>()")).find(line[i]) != WideView::npos) {
            fault = "an operator outside quotes at unit " + std::to_string(i);
            return false;
        }
    }
    return true;
}

inline std::vector<WideString> batch_arguments_of(WideView tail) {
    std::vector<WideString> arguments;
    bool quoted = false;
    bool in_argument = false;
    for (WCHAR unit : tail) {
        if (!quoted && is_delimiter(unit)) {
            in_argument = false;
            continue;
        }
        if (!in_argument) {
            arguments.emplace_back();
            in_argument = true;
        }
        quoted = unit == WCHAR('"') ? !quoted : quoted;
        arguments.back() += unit;
    }
    return arguments;
}

} // namespace interpreter_model

inline InterpreterReading read_interpreter_line(WideView parameters) {
    using namespace interpreter_model;
    InterpreterReading reading;
    if (parameters.substr(0, SWITCHES.size()) != SWITCHES) {
        reading.fault = "other switches";
        return reading;
    }
    WideString rest(parameters.substr(SWITCHES.size()));
    if (rest.empty() || rest[0] != WCHAR('"') || std::count(rest.begin(), rest.end(), '"') <= 2) {
        reading.fault = "the quotes after /c are kept";
        return reading;
    }
    rest.erase(rest.rfind(WCHAR('"')), 1);
    rest.erase(0, 1);
    WideString line;
    if (!expand_percents(rest, line, reading.fault) || !find_operators(line, reading.fault)) {
        return reading;
    }
    std::size_t command_end = line.find(WCHAR('"'), 1);
    if (line[0] != WCHAR('"') || command_end == WideString::npos) {
        reading.fault = "no quoted command";
        return reading;
    }
    reading.command = line.substr(1, command_end - 1);
    std::size_t tail = command_end + 1;
    if (tail < line.size() && !is_delimiter(line[tail])) {
        reading.fault = "the command runs on after its quotes";
        return reading;
    }
    while (tail < line.size() && is_delimiter(line[tail])) {
        ++tail;
    }
    reading.tail = line.substr(tail);
    reading.batch_arguments = batch_arguments_of(reading.tail);
    return reading;
}

// The first fault in how a batch file started with `parameters` receives
// `arguments`, empty when there is none:
// - the interpreter reads the line as data and runs `script`;
// - %* split by the runtime's rules gives exactly the arguments;
// - each argument is one of %1, %2, ...; %~n (its outer quotes removed)
//   is the argument itself where it holds no double quote and does not end
//   in a backslash. Those two keep their quoted form in %n: a double quote
//   stays doubled, a final backslash run stays doubled.
inline std::string batch_line_fault(WideView script, const std::vector<WideString> &arguments,
                                    WideView parameters) {
    InterpreterReading reading = read_interpreter_line(parameters);
    if (!reading.fault.empty()) {
        return reading.fault;
    }
    if (reading.command != script) {
        return "another command runs";
    }
    if (split_parameters(reading.tail) != arguments) {
        return "the runtime splits %* into other arguments";
    }
    if (reading.batch_arguments.size() != arguments.size()) {
        return "%1... are " + std::to_string(reading.batch_arguments.size()) + " pieces, not " +
               std::to_string(arguments.size());
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        WideView piece = reading.batch_arguments[i];
        if (piece.size() >= 2 && piece.front() == WCHAR('"') && piece.back() == WCHAR('"')) {
            piece = piece.substr(1, piece.size() - 2);
        }
        const WideString &argument = arguments[i];
        bool plain = argument.find(WCHAR('"')) == WideString::npos &&
                     (argument.empty() || argument.back() != WCHAR('\\'));
        if (plain && piece != WideView(argument)) {
            return "%~" + std::to_string(i + 1) + " is not the argument";
        }
    }
    return {};
}

// The random lists on which the model and the real interpreter are tried:
// the units that any of the steps above reads, plain ones, a control
// character, text beyond ASCII and a lone surrogate.
constexpr unsigned RANDOM_BATCH_SEED = 20261222;

inline std::vector<WideString> random_batch_list(std::mt19937 &random) {
    const WCHAR units[] = {WCHAR('\\'), WCHAR('"'), WCHAR('%'), WCHAR(' '), WCHAR('\t'), WCHAR('&'),
                           WCHAR('^'),  WCHAR('!'), WCHAR('('), WCHAR(')'), WCHAR('<'),  WCHAR('>'),
                           WCHAR('|'),  WCHAR(','), WCHAR(';'), WCHAR('='), WCHAR('a'),  WCHAR('c'),
                           WCHAR('d'),  WCHAR(':'), WCHAR('~'), WCHAR('@'), 0x01,        0xA0,
                           0xE9,        0x4E2D,     0xD83D};
    std::uniform_int_distribution<std::size_t> count(0, 5), length(0, 8),
        unit(0, std::size(units) - 1);
    std::vector<WideString> arguments(count(random));
    for (WideString &argument : arguments) {
        for (std::size_t i = length(random); i > 0; --i) {
            argument += units[unit(random)];
        }
    }
    return arguments;
}
