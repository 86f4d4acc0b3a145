// The steps of the main sequence after the options: resolution and the
// choice of route.
#pragma once

#include "launcher/launch_settings.h"

// Puts the file to launch into `exec_info.lpFile`; true when it is the file
// itself (found or translated), false for the name as typed.
bool resolve_target(const ParseResults &results);

// Chooses the route for lpFile and launches: a batch file that was found
// through the interpreter, an executable image directly, anything else
// through the shell. `arguments` are the child's; `file_found` is what
// resolve_target said.
[[noreturn]] void launch_target(WCHAR *const *arguments, bool file_found);
