// Linux backend: starting a program that the shell's "open" was given.
#pragma once

#include "platform/windows_api.h"

#include <sys/types.h>

#include <string>

// Starts `program` without any shell, with `parameters` (may be null) split
// back into its arguments, in `directory` (empty: the current one). Returns
// 0 and the child in `child`, or the shell's error number.
DWORD start_program(const std::string &program, const WCHAR *parameters,
                    const std::string &directory, pid_t *child);
