// Linux backend: Windows file attributes from the Unix file status.
#pragma once

#include "platform/windows_api.h"

#include <sys/stat.h>

// A folder is FILE_ATTRIBUTE_DIRECTORY; a file that nobody may write is
// FILE_ATTRIBUTE_READONLY; anything else is FILE_ATTRIBUTE_NORMAL.
DWORD file_attributes_of(const struct stat &status);
