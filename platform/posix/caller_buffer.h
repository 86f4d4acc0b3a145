// Linux backend: handing a wide text to the caller's buffer by the Windows
// size rule.
#pragma once

#include "platform/wide_text.h"

// When `text` and its NUL fit into the `size` units of `buffer`, copies them
// and returns the length of `text`; otherwise (a null buffer included)
// copies nothing and returns the size needed, NUL included.
DWORD copy_to_caller(WideView text, LPWSTR buffer, DWORD size);
