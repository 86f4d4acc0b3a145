// The options that change a setting and let the option pass go on.
#pragma once

#include "platform/windows_api.h"

// Applies the option at `*position` when it is one of them, leaving the
// position on its last argument; false for any other option.
bool apply_setting(WCHAR **argv, int *position);
