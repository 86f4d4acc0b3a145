// Parameters for a batch file, which the command interpreter reads by rules
// of its own: without care an argument such as "&calc.exe or %PATH% would
// run a command or expand a variable.
#pragma once

#include "platform/wide_text.h"

// A name ending in .bat or .cmd, any case, after trailing dots and blanks.
bool is_batch_file(const WCHAR *file);

// Line ends cannot be passed to a batch file as data.
bool batch_argument_is_safe(WideView argument);

// Joins safe arguments so that the batch file receives each one as data;
// null when the string cannot be allocated.
LPWSTR join_batch_parameters(WCHAR *const *arguments);
