// The system's own folders, as long as the system says they are.
#pragma once

#include "platform/windows_api.h"

// The folder that `read` gives (GetWindowsDirectoryW, GetSystemDirectoryW)
// followed by `name`, in a block sized by what `read` says the folder
// needs; null, with the error in GetLastError, when it gives none. Out of
// memory the command ends, naming `file`.
LPWSTR system_folder(UINT(WINAPI *read)(LPWSTR, UINT), const WCHAR *name, const WCHAR *file);
