// Linux backend: the Windows wildcard rules of FindFirstFileW.
#pragma once

#include "platform/wide_text.h"

// '*' matches any run of units, '?' any one unit, everything else itself,
// case-sensitively as the Unix file system compares; a pattern ending in
// ".*" also matches whatever the pattern before ".*" matches, so "run.*"
// matches "run".
bool name_matches_pattern(WideView pattern, WideView name);
