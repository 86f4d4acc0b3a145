// What the Windows-only cases share: a program started and waited for, the
// system's own machine, and a console of their own where a case needs one
// (the steps of a hosted runner have no console).
#pragma once

#include "tests/support/driver.h"
#include "tests/support/windows_support.h"

#include <windows.h>

#include <string>

// Runs `line` (its program named first) with `flags` and, for
// CREATE_NEW_CONSOLE, a hidden window; its exit code, or -1 when it cannot
// start.
inline int run_and_wait(std::wstring line, DWORD flags) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                        &startup, &process)) {
        return -1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

// The machine of the system itself (IMAGE_FILE_MACHINE_*), which an emulated
// process differs from.
inline USHORT system_machine() {
    USHORT process = 0, native = IMAGE_FILE_MACHINE_AMD64;
    IsWow64Process2(GetCurrentProcess(), &process, &native);
    return native;
}
