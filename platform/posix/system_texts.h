// Linux backend: the system's own text for each error number the backend
// can report.
#pragma once

#include "platform/windows_api.h"

// The text for `error`, with "%1" where the file name belongs and no line
// end; null for a number without a text.
const WCHAR *system_text(DWORD error);
