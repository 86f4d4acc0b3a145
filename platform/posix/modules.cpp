// Linux backend: module handles, and entry points found among the global symbols.
#include "platform/windows_api.h"

#include <cstddef>
#include <dlfcn.h>

namespace {

// Both names stand for the process itself: its own code, and the system
// library whose exports a preloaded library may supply.
char own_module;
char system_module;

HMODULE module_handle(char &module) {
    return reinterpret_cast<HMODULE>(&module);
}

// Module names compare without regard to case, as on Windows.
bool is_system_library(const WCHAR *name) {
    static const char SYSTEM_NAME[] = "ntdll.dll";
    std::size_t i = 0;
    for (; name[i] != 0 && SYSTEM_NAME[i] != 0; ++i) {
        WCHAR unit =
            name[i] >= u'A' && name[i] <= u'Z' ? static_cast<WCHAR>(name[i] + 32) : name[i];
        if (unit != static_cast<WCHAR>(SYSTEM_NAME[i])) {
            return false;
        }
    }
    return name[i] == 0 && SYSTEM_NAME[i] == 0;
}

} // namespace

HMODULE GetModuleHandleW(LPCWSTR module_name) {
    if (module_name == nullptr) {
        return module_handle(own_module);
    }
    if (is_system_library(module_name)) {
        return module_handle(system_module);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name) {
    bool known = module == module_handle(own_module) || module == module_handle(system_module);
    // A value below 0x10000 is an ordinal, which no Linux symbol has.
    bool by_name = reinterpret_cast<UINT_PTR>(proc_name) >= 0x10000;
    void *symbol = known && by_name ? dlsym(RTLD_DEFAULT, proc_name) : nullptr;
    if (symbol == nullptr) {
        SetLastError(known ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}
