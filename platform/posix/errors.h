// Linux backend: the Windows error number for an errno value.
#pragma once

#include "platform/windows_api.h"

// The Windows error number for an errno value.

DWORD error_from_errno(int error);

// The same for a process that could not be started: a process limit is
// no lack of memory.
DWORD error_of_process_start(int error);
