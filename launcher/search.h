// Looking a program up the way a command interpreter does.
#pragma once

#include "platform/windows_api.h"

// On success stores a new full path in `*full_path` and returns TRUE.
BOOL search_path(const WCHAR *target, LPWSTR *full_path);
