// CreateProcessW, called directly: its refusals and the handles a child
// gets.
#include "platform/linux/process/processes.h"
#include "tests/unit/linux/process/started_child.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Arguments for start() and the error it must report; a null directory names none for the child.
struct StartFailureCase {
    const char16_t *application;
    DWORD flags;
    const char16_t *directory;
    DWORD error;
};

// A missing program is "file not found", but a path that runs through the file sh, or one on drive
// C:, is "path not found". A working directory that is missing or is a file gives ERROR_DIRECTORY,
// two priority classes at once are invalid, and a directory as the program is denied. The last row
// sets the extended flag while start() passes a record with the plain STARTUPINFOW size.
const StartFailureCase START_FAILURES[] = {
    {u"Z:\\no\\such\\program", 0, nullptr, ERROR_FILE_NOT_FOUND},
    {u"Z:\\bin\\sh\\x", 0, nullptr, ERROR_PATH_NOT_FOUND},
    {u"C:\\Windows\\notepad.exe", 0, nullptr, ERROR_PATH_NOT_FOUND},
    {u"Z:\\bin\\sh", 0, u"Z:\\no\\such\\directory", ERROR_DIRECTORY},
    {u"Z:\\bin\\sh", 0, u"Z:\\bin\\sh", ERROR_DIRECTORY},
    {u"Z:\\bin\\sh", IDLE_PRIORITY_CLASS | HIGH_PRIORITY_CLASS, nullptr, ERROR_INVALID_PARAMETER},
    {u"Z:\\tmp", 0, nullptr, ERROR_ACCESS_DENIED},
    {u"Z:\\bin\\sh", EXTENDED_STARTUPINFO_PRESENT, nullptr, ERROR_INVALID_PARAMETER},
};

TEST(CreateProcess, ReportsWindowsErrors) {
    for (const StartFailureCase &c : START_FAILURES) {
        Started started = start(c.application, u"x", c.flags, c.directory);
        EXPECT_FALSE(started.result);
        EXPECT_EQ(started.error, c.error) << utf8_of(c.application);
    }
}

// The startup record points to the list, and the list is given the address of machine, so all
// three stay in this scope until start() has returned.
TEST(CreateProcess, RefusesAForcedMachineThatTheImageIsNotFor) {
    alignas(8) unsigned char buffer[1024];
    auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer);
    SIZE_T size = sizeof buffer;
    InitializeProcThreadAttributeList(list, 1, 0, &size);
    WORD machine = IMAGE_FILE_MACHINE_ARM64;
    UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_MACHINE_TYPE, &machine, 2, nullptr,
                              nullptr);
    STARTUPINFOEXW startup{};
    // The size must be that of the extended record to go with EXTENDED_STARTUPINFO_PRESENT; the
    // plain size is refused, as the last row of START_FAILURES shows.
    startup.StartupInfo.cb = sizeof(STARTUPINFOEXW);
    startup.lpAttributeList = list;
    Started started = start(windows_path(PROBE_BINARY).c_str(), u"probe",
                            EXTENDED_STARTUPINFO_PRESENT, nullptr, &startup);
    EXPECT_FALSE(started.result);
    // The image runs here as its own machine: the forced one is the cause.
    EXPECT_EQ(started.error, ERROR_IMAGE_MACHINE_TYPE_MISMATCH);
}

// The child always gets this process's standard streams: a startup record
// may name them in their places and a handle list may name them; anything
// else is a handle this layer cannot hand on.
TEST(CreateProcess, HandsOnTheStandardStreamsAlone) {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE),
                 err = GetStdHandle(STD_ERROR_HANDLE);
    struct Case {
        std::array<HANDLE, 3> slots; // all null: no STARTF_USESTDHANDLES
        std::vector<HANDLE> listed;  // empty: no handle list
        DWORD error;                 // ERROR_SUCCESS: started
    };
    // Row 1 is refused although both its handles are standard streams, because the output handle
    // sits in the error slot. Row 2 leaves the output out of its list and still starts. Row 3
    // fails for the one listed handle that is no standard stream.
    const Case cases[] = {
        {{in, out, err}, {in, out, err}, ERROR_SUCCESS},
        {{in, out, out}, {}, ERROR_NOT_SUPPORTED},
        {{}, {in, err}, ERROR_SUCCESS},
        {{}, {in, INVALID_HANDLE_VALUE}, ERROR_NOT_SUPPORTED},
    };
    for (const Case &c : cases) {
        // A new list for each row, since it has room for one entry only. It is attached to the
        // startup record only when the row lists handles.
        alignas(8) unsigned char buffer[1024];
        auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer);
        SIZE_T size = sizeof buffer;
        ASSERT_TRUE(InitializeProcThreadAttributeList(list, 1, 0, &size));
        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof(STARTUPINFOEXW);
        DWORD flags = 0;
        if (!c.listed.empty()) {
            ASSERT_TRUE(UpdateProcThreadAttribute(
                list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, const_cast<HANDLE *>(c.listed.data()),
                c.listed.size() * sizeof(HANDLE), nullptr, nullptr));
            startup.lpAttributeList = list;
            flags = EXTENDED_STARTUPINFO_PRESENT;
        }
        // The first slot stands for all three: a row fills them all or none.
        if (c.slots[0] != nullptr) {
            startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
            startup.StartupInfo.hStdInput = c.slots[0];
            startup.StartupInfo.hStdOutput = c.slots[1];
            startup.StartupInfo.hStdError = c.slots[2];
        }
        // CreateProcessW takes a writable command line, so a literal cannot be passed directly.
        std::u16string command_line = u"probe";
        PROCESS_INFORMATION process{};
        // Called without start(), which passes FALSE for handle inheritance; handing on handles
        // needs TRUE here.
        BOOL started =
            CreateProcessW(windows_path(PROBE_BINARY).c_str(), command_line.data(), nullptr,
                           nullptr, TRUE, flags, nullptr, nullptr, &startup.StartupInfo, &process);
        // The loop variable is a reference into the array, so the subtraction gives the row's
        // index, as in "case 2".
        std::string name = "case " + std::to_string(&c - cases);
        EXPECT_EQ(started != FALSE, c.error == ERROR_SUCCESS) << name;
        if (started) {
            WaitForSingleObject(process.hProcess, INFINITE);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        } else {
            EXPECT_EQ(GetLastError(), c.error) << name;
        }
    }
}

} // namespace
