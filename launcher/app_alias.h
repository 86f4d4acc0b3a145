// The probe for an app execution alias, which the direct route starts
// although the platform's test of its image fails.
#pragma once

#include "platform/windows_api.h"

// Whether `file` is an app execution alias.
bool is_app_execution_alias(const WCHAR *file);
