// The Linux services behind the trace facility: modules, clock, ids.
#include "platform/linux/runtime/windows_extras.h"
#include "platform/windows_api.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

// A module name and whether a handle must come back for it.
struct ModuleRow {
    const WCHAR *name;
    bool found;
};

TEST(TracePlatform, ModuleHandles) {
    // A null name gives a handle too. Case is ignored, but the extension is required and an empty
    // name is not found.
    const ModuleRow rows[] = {
        {nullptr, true},   {u"ntdll.dll", true},     {u"NTDLL.DLL", true},
        {u"ntdll", false}, {u"kernel32.dll", false}, {u"", false},
    };
    for (const ModuleRow &row : rows) {
        // Cleared first, so that a found module must also leave the last error at ERROR_SUCCESS.
        SetLastError(0);
        HMODULE module = GetModuleHandleW(row.name);
        EXPECT_EQ(module != nullptr, row.found);
        EXPECT_EQ(GetLastError(), row.found ? ERROR_SUCCESS : ERROR_MOD_NOT_FOUND);
    }
}

struct ProcRow {
    const char *name;
    bool found;
};

TEST(TracePlatform, EntryPointsAmongTheGlobalSymbols) {
    // The lookup covers the global symbols of the whole process: malloc is found through the ntdll
    // handle although it belongs to the C library.
    const ProcRow rows[] = {
        {"__zolt_dbg_get_channel_flags", false},
        {"__zolt_dbg_header", false},
        {"__zolt_dbg_output", false},
        {"__zolt_dbg_strdup", false},
        {"malloc", true},
    };
    HMODULE ntdll = GetModuleHandleW(u"ntdll.dll");
    for (const ProcRow &row : rows) {
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(ntdll, row.name) != nullptr, row.found) << row.name;
        EXPECT_EQ(GetLastError(), row.found ? ERROR_SUCCESS : ERROR_PROC_NOT_FOUND) << row.name;
    }
    // A small number in place of a name is the Windows way to ask by ordinal; it must give null
    // and not be read as a string.
    EXPECT_EQ(GetProcAddress(ntdll, reinterpret_cast<LPCSTR>(UINT_PTR{7})), nullptr);
}

// Milliseconds since boot, the same count as the kernel's uptime.
TEST(TracePlatform, TickCountIsTimeSinceBoot) {
    double uptime = 0;
    std::FILE *file = std::fopen("/proc/uptime", "r");
    ASSERT_NE(file, nullptr);
    // The first field is the uptime in seconds, with a fraction.
    ASSERT_EQ(std::fscanf(file, "%lf", &uptime), 1);
    std::fclose(file);
    double ticks = GetTickCount();
    auto expected = static_cast<double>(static_cast<DWORD>(uptime * 1000));
    // The two clocks are read one after the other, so they may differ by up to 2 seconds. Both are
    // doubles, which lets the difference be negative.
    EXPECT_NEAR(ticks, expected, 2000);
}

TEST(TracePlatform, ProcessAndThreadIds) {
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
    DWORD main_thread = GetCurrentThreadId();
    DWORD other_thread = 0;
    // The join comes before the id is read, so the write has happened and there is no race.
    std::thread([&] { other_thread = GetCurrentThreadId(); }).join();
    EXPECT_NE(other_thread, main_thread);
    EXPECT_NE(other_thread, 0u);
}

} // namespace
