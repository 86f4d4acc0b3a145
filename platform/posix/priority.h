// Linux backend: Windows priority classes as nice values.
#pragma once

#include "platform/windows_api.h"

#include <sys/types.h>

#include <optional>

// False when `creation_flags` names more than one priority class; otherwise
// true, with the class's nice value in `nice` (nothing when none is named).
bool nice_of_flags(DWORD creation_flags, std::optional<int> &nice);

// Gives the process `pid` the nice value `nice`, or the nearest to it that
// this user may set.
void set_nice(pid_t pid, int nice);
