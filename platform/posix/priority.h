// Linux backend: Windows priority classes as nice values.
#pragma once

#include "platform/windows_api.h"

#include <optional>

// False when `creation_flags` names more than one priority class; otherwise
// true, with the class's nice value in `nice` (nothing when none is named).
bool nice_of_flags(DWORD creation_flags, std::optional<int> &nice);

// Gives the calling process the nice value `nice`, or the nearest to it
// that this user may set; a child calls it on itself before it executes
// its program. Only system calls, so it may run between fork and exec.
void set_own_nice(int nice);
