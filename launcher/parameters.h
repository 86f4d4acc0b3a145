// The child's parameter string.
#pragma once

#include "platform/windows_api.h"

// Joins the arguments up to the null entry so that the child splits them
// back exactly; null when the string cannot be allocated.
LPWSTR join_parameters(WCHAR *const *arguments);

// Stores the joined arguments in `launch_settings.exec_info.lpParameters`.
void build_parameters(WCHAR *const *arguments);
