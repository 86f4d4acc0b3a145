// The shell's route: anything that is not an image, handed to the shell's
// "open".
#pragma once

#include "platform/windows_api.h"

// Hands anything else to the shell's "open", retrying over PATHEXT;
// `arguments` are the child's.
[[noreturn]] void launch_shell(WCHAR *const *arguments);

// One shell open of the current lpFile, with only plain arguments for a
// batch file.
BOOL shell_open(WCHAR *const *arguments);

// COM in a single-threaded apartment, for shell extensions that need it.
void enter_apartment();
