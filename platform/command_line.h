// Splitting a Windows command line back into argv, the same on every build.
#pragma once

#include "platform/wide_text.h"

#include <vector>

// Splits by the rules of the Windows C runtime (those since 2008): the
// program name ends at the first blank outside quotes and takes no escapes;
// then arguments end at an unquoted space or tab, double quotes group, "" in
// a quoted part is a literal quote, and 2n backslashes before a quote give n
// and a grouping quote, 2n+1 give n and a literal quote.
std::vector<WideString> split_command_line(WideView command_line);

// The same rules for a parameter string, which has no program name.
std::vector<WideString> split_parameters(WideView parameters);
