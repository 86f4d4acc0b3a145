// Linux backend, the entry's fatal end: the command's message for a lack
// of memory met before the command runs.
#pragma once

#include "platform/linux/runtime/windows_extras.h"

// The message of a launch that failed, with which the command reports a
// lack of memory.
constexpr UINT LAUNCH_FAILED_MESSAGE_ID = 103;

// Writes the command's out-of-memory message in the user's language (message
// 103, ": " and the system's text for ERROR_OUTOFMEMORY) to standard output
// without allocating, and ends the process with exit code 1.
[[noreturn]] void exit_for_lack_of_memory();
