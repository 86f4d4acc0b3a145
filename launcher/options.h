// Reading the options of the command line.
#pragma once

#include "launcher/launch_settings.h"

// Reads argv from index 1, changes `launch_settings` and returns the target.
// Every error in the options ends the process with the usage text.
ParseResults parse_command_line(int argc, WCHAR **argv);

// Whole-word comparison, ignoring case under the user's locale.
BOOL is_option(const WCHAR *argument, const WCHAR *option);

// Matches an option that takes the next argument as its value and moves
// `*position` onto that value; the usage text when the value is missing.
BOOL is_option_with_arg(WCHAR **argv, int *position, const WCHAR *option);
