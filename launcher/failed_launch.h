// The end of a launch that failed: the message names what it was about.
#pragma once

#include "platform/windows_api.h"

// Ends the command after a failed launch of `file` with `error`, naming the
// working directory instead where it cannot be entered.
[[noreturn]] void fail_launch(DWORD error, const WCHAR *file);
