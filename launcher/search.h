// Looking a program up the way a command interpreter does.
#pragma once

#include "platform/windows_api.h"

// On success stores a new full path in `*full_path` and returns TRUE.
BOOL search_path(const WCHAR *target, LPWSTR *full_path);

// The same search with `suffixes`, a list in PATHEXT's form shorter than
// PATHEXT's bound, in place of PATHEXT's value.
BOOL search_path_with_suffixes(const WCHAR *target, const WCHAR *suffixes, LPWSTR *full_path);
