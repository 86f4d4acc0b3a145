// Splitting a Windows command line back into argv, the same on every build.
#pragma once

#include "platform/wide_text.h"

#include <memory>
#include <vector>

// Splits by the rules of the Windows C runtime (those since 2008): the
// program name ends at the first blank outside quotes and takes no escapes;
// then arguments end at an unquoted space or tab, double quotes group, "" in
// a quoted part is a literal quote, and 2n backslashes before a quote give n
// and a grouping quote, 2n+1 give n and a literal quote.
std::vector<WideString> split_command_line(WideView command_line);

// The same rules for a parameter string, which has no program name.
std::vector<WideString> split_parameters(WideView parameters);

// The program name that begins `command_line` goes to `name`; returns where
// the parameter string after it begins.
std::size_t read_program_name(WideView command_line, WideString &name);

// Where argument `index` of split_command_line's reading of `command_line`
// begins in it (0: the program name); its size when there is no such
// argument. "a  b c" has argument 2 at 5.
std::size_t argument_start(WideView command_line, std::size_t index);

// Where an argument that does not stand unchanged in its text is put
// together.
struct ArgumentBuffer {
    std::unique_ptr<WCHAR[]> units;
    std::size_t capacity = 0;
};

// The arguments of a parameter string one at a time, by the same rules,
// without a copy of those that stand in it unchanged (most do, quoted or
// not): a caller that converts each argument needs no list of copies.
class ArgumentReader {
  public:
    explicit ArgumentReader(WideView parameters) : text_(parameters) {}

    // Sets `argument` to the next one, or returns false after the last.
    // The view is of the parameter string itself or of a buffer of the
    // reader, and holds until the next call.
    bool next(WideView &argument);

    // Where the next argument begins in the parameter string, or its size
    // after the last.
    std::size_t next_start() const;

  private:
    WideView text_;
    std::size_t position_ = 0;
    ArgumentBuffer buffer_;
};
