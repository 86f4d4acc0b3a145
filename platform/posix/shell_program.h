// Linux backend: starting a program that the shell's "open" was given.
#pragma once

#include "platform/posix/child_start.h"
#include "platform/windows_api.h"

#include <string>
#include <vector>

// Starts `arguments`[0] without any shell, with `arguments` and then
// `parameters` (may be null) split back into arguments, in `directory`
// (empty: the current one); with `new_session` in a session and process
// group of its own. A `waitable` child dies with this process until a job
// watches it. Returns 0 and the child in `child`, or the shell's error
// number.
DWORD start_program(std::vector<std::string> arguments, const WCHAR *parameters,
                    const std::string &directory, bool new_session, bool waitable,
                    SpawnedChild *child);
