// Everything the command prints for its user, and the fatal exits.
#pragma once

#include "platform/windows_api.h"

constexpr UINT MSG_USAGE = 101;
constexpr UINT MSG_LAUNCH_FAILED = 103;
constexpr UINT MSG_UNIX_NAME_FAILED = 104;

// Writes UTF-16 text to standard output: to a console as it is, otherwise as
// bytes in the code page of the console the command is attached to, or in
// the OEM code page when it has none.
void write_output(const WCHAR *text);

// Prints message `id` and ends the process with exit code 1.
[[noreturn]] void fatal_string(UINT id);

// Prints message 103, ": " and the system's text for `error` with `file` as
// its insert, and ends the process with exit code 1.
[[noreturn]] void fatal_string_error(DWORD error, const WCHAR *file);

// The tail of `fatal_string_error` from the system text on.
[[noreturn]] void fatal_error(DWORD error, const WCHAR *file);

// Prints the usage text and ends the process with exit code 1.
[[noreturn]] void usage();
