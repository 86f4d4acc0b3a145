// Linux backend: starting a program that the shell's "open" was given.
#pragma once

#include "platform/posix/child_start.h"
#include "platform/windows_api.h"

#include <string>

// Starts `program` without any shell, with `parameters` (may be null) split
// back into its arguments, in `directory` (empty: the current one). A
// `waitable` child dies with this process until a job watches it. Returns 0
// and the child in `child`, or the shell's error number.
DWORD start_program(const std::string &program, const WCHAR *parameters,
                    const std::string &directory, bool waitable, SpawnedChild *child);
