// Parameters for a batch file, which the command interpreter reads by rules
// of its own: without care an argument such as "&calc.exe or %PATH% would
// run a command or expand a variable.
#pragma once

#include "platform/wide_text.h"

// Line ends cannot be passed to a batch file as data.
bool batch_argument_is_safe(WideView argument);

// Joins safe arguments so that the batch file receives each one as data;
// null when the string cannot be allocated.
LPWSTR join_batch_parameters(WCHAR *const *arguments);

// The interpreter's parameters that run `script` with the arguments, each
// in the form above: /e:ON /v:OFF /d /c ""script" arguments". The
// interpreter drops the first and the last double quote of what follows
// /c. Null when the string cannot be allocated.
LPWSTR interpreter_parameters(const WCHAR *script, WCHAR *const *arguments);
