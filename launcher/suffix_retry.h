// The shell's open retried with each PATHEXT suffix.
#pragma once

#include "platform/windows_api.h"

// Opens `plain_name` with each PATHEXT entry after it; returns on a
// success, else ends the command with `first_error`, the plain name's.
void retry_with_suffixes(DWORD first_error, const WCHAR *plain_name, WCHAR *const *arguments);
