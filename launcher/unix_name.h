// Translating an absolute Unix file name into a platform path.
#pragma once

#include "platform/windows_api.h"

// Sets lpFile, lpDirectory (unless given) and clears SEE_MASK_FLAG_NO_UI;
// ends the process with message 104 when the file cannot be opened.
void translate_unix_name(const WCHAR *target);
