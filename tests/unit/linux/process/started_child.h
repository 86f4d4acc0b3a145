// The Windows form of a path, and a child started, for the unit tests of
// the Linux layer's processes.
#pragma once

#include "platform/linux/text/utf.h"
#include "platform/windows_api.h"
#include "tests/support/run.h"

#include <string>

inline std::u16string windows_path(const std::string &path) {
    return utf16_from_bytes(windows_form(path));
}

// Starts `command_line` with the shell named by its application name.
struct Started {
    BOOL result;
    DWORD error;
    PROCESS_INFORMATION process;
};

inline Started start(const char16_t *application, std::u16string command_line, DWORD flags = 0,
                     const char16_t *directory = nullptr, STARTUPINFOEXW *extended = nullptr) {
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(STARTUPINFOW);
    STARTUPINFOW *info = extended != nullptr ? &extended->StartupInfo : &startup.StartupInfo;
    Started started{};
    SetLastError(0);
    started.result = CreateProcessW(application, command_line.data(), nullptr, nullptr, FALSE,
                                    flags, nullptr, directory, info, &started.process);
    started.error = GetLastError();
    return started;
}
