// Linux backend, errors: errno values as Windows error numbers and as the
// shell's numbers, each read from one table in errors.cpp. A context that
// gives an errno another meaning names its overrides there.
#pragma once

#include "platform/linux/runtime/windows_extras.h"

// The Windows error of a call that failed with `error`.
DWORD error_from_errno(int error);

// The same for a process that could not be started.
DWORD error_of_process_start(int error);

// The same for a write.
DWORD error_of_write(int error);

// The shell's error number (as hInstApp holds it) of a call that failed
// with `error`; `other` for an errno the table does not name.
DWORD shell_error_from_errno(int error, DWORD other);

// Whether `error` says that memory, processes, descriptors or the room for
// arguments ran out, which is no fault of the file being started.
bool is_resource_limit(int error);
