// The steps of the main sequence after the options: resolution, the two
// routes and the wait.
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

// Starts an executable image with a composed command line, made in the
// block of lpParameters, which must be one of the process heap; one that
// asks for elevation is handed to the shell's open instead.
[[noreturn]] void launch_direct();

// Hands anything else to the shell's "open", retrying over PATHEXT;
// `arguments` are the child's.
[[noreturn]] void launch_shell(WCHAR *const *arguments);

// Ends at once, or puts the child into `job`, the kill-on-close job made
// before the launch (null: the child was created in it), resumes it when
// it was started suspended, waits for it and ends with its exit code. A
// suspended child that the job cannot hold is ended with a message; the
// shell's handler, which runs already, is waited for without the job when
// it has ended or its handle lacks the rights.
[[noreturn]] void wait_or_leave(HANDLE job, HANDLE suspended_thread);
