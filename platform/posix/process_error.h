// Linux backend: the Windows error number for an errno value.
#pragma once

#include "platform/windows_api.h"

DWORD error_from_errno(int error);
