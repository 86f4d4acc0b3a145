// Waits and exit codes of process handles, called directly.
#include "platform/linux/process/processes.h"
#include "tests/unit/linux/process/started_child.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A shell script and the exit code that its process handle must give.
struct WaitCase {
    const char16_t *script;
    DWORD exit_code;
};

// In the last two rows $$ is the shell's own pid, so the shell dies by a signal, which is given as
// 128 plus the signal number: 143 for TERM, 137 for KILL.
const WaitCase WAIT_CASES[] = {
    {u"exit 0", 0},
    {u"exit 3", 3},
    {u"exit 255", 255},
    {u"kill -TERM $$", 128 + 15},
    {u"kill -KILL $$", 128 + 9},
};

TEST(WaitForSingleObject, WaitsForTheChildAndGivesItsExitCode) {
    for (const WaitCase &c : WAIT_CASES) {
        // The quotes keep the script one argument of -c: the first row runs sh -c "exit 0".
        Started started = start(u"Z:\\bin\\sh", u"sh -c \"" + std::u16string(c.script) + u"\"");
        ASSERT_TRUE(started.result) << started.error;
        HANDLE process = started.process.hProcess;
        EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
        DWORD exit_code = 0;
        EXPECT_TRUE(GetExitCodeProcess(process, &exit_code));
        EXPECT_EQ(exit_code, c.exit_code) << utf8_of(c.script);
        // An ended process stays signalled: a second wait succeeds at once, even after the exit
        // code was read.
        EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
        CloseHandle(process);
        CloseHandle(started.process.hThread);
    }
}

// The child sleeps for 200 ms, so the waits of 0 and 20 ms must time out, while the 5000 ms wait
// ends as soon as the child does.
TEST(WaitForSingleObject, TimesOutWhileTheChildRuns) {
    Started started = start(u"Z:\\bin\\sh", u"sh -c \"sleep 0.2; exit 4\"");
    ASSERT_TRUE(started.result) << started.error;
    HANDLE process = started.process.hProcess;
    DWORD exit_code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &exit_code));
    // STILL_ACTIVE is 259, above the 255 that a Linux exit status can reach, so it cannot be
    // mistaken for the code of an ended child.
    EXPECT_EQ(exit_code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(process, 20), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(process, &exit_code));
    EXPECT_EQ(exit_code, 4U);
    CloseHandle(process);
    CloseHandle(started.process.hThread);
}

// No message ever arrives here: the wait for one process is that of
// WaitForSingleObject, and the queue is always empty.
TEST(MsgWaitForMultipleObjects, WaitsForOneProcessAsNoMessageComes) {
    Started started = start(u"Z:\\bin\\sh", u"sh -c \"sleep 0.2; exit 5\"");
    ASSERT_TRUE(started.result) << started.error;
    HANDLE process = started.process.hProcess;
    MSG message{};
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &process, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    DWORD exit_code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &exit_code));
    EXPECT_EQ(exit_code, 5U);
    // Two handles are refused outright, even though the process has ended and a wait for it would
    // succeed.
    HANDLE two[] = {process, process};
    EXPECT_EQ(MsgWaitForMultipleObjects(2, two, FALSE, INFINITE, QS_ALLINPUT), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(process);
    CloseHandle(started.process.hThread);
}

TEST(WaitForSingleObject, NeedsAProcessHandle) {
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    DWORD exit_code = 0;
    struct Call {
        const char *name;
        bool failed;
    };
    // The calls run here, in the order of the rows, while the array is built; the loop below only
    // reports them. The last row passes the job where a process belongs, but its null job is
    // enough to fail it.
    const Call calls[] = {
        {"wait on null", WaitForSingleObject(nullptr, INFINITE) == WAIT_FAILED},
        {"wait on a job", WaitForSingleObject(job, INFINITE) == WAIT_FAILED},
        {"exit code of null", GetExitCodeProcess(nullptr, &exit_code) == FALSE},
        {"assign null", AssignProcessToJobObject(job, nullptr) == FALSE},
        {"assign to null", AssignProcessToJobObject(nullptr, job) == FALSE},
    };
    for (const Call &call : calls) {
        EXPECT_TRUE(call.failed) << call.name;
    }
    // This is the error of the last row, as it was the last call made.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(job);
}

} // namespace
