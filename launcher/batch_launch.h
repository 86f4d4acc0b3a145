// The launch of a batch file that the command found, through the
// interpreter, and the guard of arguments that a batch file may read.
#pragma once

#include "platform/windows_api.h"

// Starts lpFile, a batch file, on the direct route through the command
// interpreter, with `arguments` in the batch form; ends the command when
// the name, an argument or the line cannot be handed on safely.
[[noreturn]] void launch_batch(WCHAR *const *arguments);

// Ends the command unless every argument is plain, for `file`, which may
// be a batch file that the shell starts; the child then gets the text
// that they make.
void require_plain_arguments(WCHAR *const *arguments, const WCHAR *file);
