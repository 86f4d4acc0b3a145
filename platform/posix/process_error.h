// Linux backend: the Windows error numbers for the errno values of starting
// a program.
#pragma once

#include "platform/windows_api.h"

DWORD error_from_errno(int error);
