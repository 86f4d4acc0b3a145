// The command's messages, read from the string table of its own module in
// the language chosen for the user.
#pragma once

#include "platform/windows_api.h"

// Loads message `id` into the `units` units (at least one) at `buffer`, cut
// to fit and NUL-terminated, as LoadStringW does. The table is the first
// the module holds of the thread's user-interface language, its primary
// language and English (United States); no fallback inside the loader is
// relied on. The length of the text, or 0, with the last error set and an
// empty buffer, when the module holds no text for `id`.
int load_string(UINT id, WCHAR *buffer, int units);
