// Linux backend, the registry: Linux has no registry, so no name is ever
// registered and every value is absent, as on a Windows system where
// nothing was written under the key.
#include "platform/windows_api.h"

LONG RegGetValueW(HKEY, LPCWSTR, LPCWSTR, DWORD, LPDWORD, PVOID, LPDWORD) {
    return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
}
