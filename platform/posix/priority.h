// Linux backend: Windows priority classes as nice values.
#pragma once

#include "platform/windows_api.h"

#include <optional>

// False when `creation_flags` names more than one priority class; otherwise
// true, with the class's nice value in `nice` (nothing when none is named).
bool nice_of_flags(DWORD creation_flags, std::optional<int> &nice);

// Runs `work(context)` on a thread of its own at the nice value `nice`, or
// the nearest to it that this user may set, and returns what it returned.
// On Linux each thread has its own nice value and a new process starts with
// its creator's, so a process that `work` starts has that value from its
// first instruction. EAGAIN when no thread can be made.
int call_at_nice(int nice, int (*work)(void *context), void *context);
