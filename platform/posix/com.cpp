// Linux backend: COM. No shell verb here is carried out by a component
// that needs an apartment, so the initialisation has nothing to prepare
// and succeeds.
#include "platform/windows_api.h"

HRESULT CoInitializeEx(LPVOID /*reserved*/, DWORD /*co_init*/) {
    return S_OK;
}
