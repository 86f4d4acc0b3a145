// What the shell's registered applications mean on Linux: no name is
// registered; the Windows folder holds the system folder.
#include "platform/linux/runtime/windows_extras.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Registry, NoNameIsRegistered) {
    // The text shows whether a failed query writes to the buffer.
    WCHAR program[64] = u"untouched";
    DWORD bytes = sizeof program;
    // Both roots are asked, as a program may be registered for the user or for the machine.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        EXPECT_EQ(RegGetValueW(root,
                               u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\sh.exe",
                               nullptr, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                               nullptr, program, &bytes),
                  static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    }
    EXPECT_EQ(std::u16string(program), u"untouched");
}

TEST(Registry, TheWindowsFolderHoldsTheSystemFolder) {
    WCHAR windows[MAX_PATH];
    WCHAR system[MAX_PATH];
    UINT windows_length = GetWindowsDirectoryW(windows, MAX_PATH);
    UINT system_length = GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_EQ(std::u16string(windows), u"Z:\\usr");
    EXPECT_EQ(windows_length, 6U);
    EXPECT_EQ(std::u16string(system).substr(0, windows_length + 1), u"Z:\\usr\\");
    EXPECT_GT(system_length, windows_length);
    // With no room, the result is the size needed, null included: 6 + 1.
    EXPECT_EQ(GetWindowsDirectoryW(nullptr, 0), 7U);
}

} // namespace
