// Ctrl+C and Ctrl+Break while the command waits. Each run has a console of
// its own (CREATE_NEW_CONSOLE, hidden), since a hosted runner's steps have
// none; the event goes to every process on it, as a key press would send
// it. docs/windows-try-it.md: "Ctrl+C while tovik waits".
#include "tests/suite/probe_run.h"
#include "tests/suite/windows/windows_cases.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class Ctrl : public ProbeRun {
  protected:
    std::string seen = path_in(root, "ctrl");

    void SetUp() override {
        options.own_console = true;
        options.set_env["PROBE_CTRL"] = seen;
    }

    // Sends `event` to the console of the command, through the probe in
    // its sender's part, which attaches to that console.
    void send(const BackgroundRun &run, DWORD event) {
        std::wstring request = std::to_wstring(run.pid) + L":" + std::to_wstring(event);
        SetEnvironmentVariableW(L"PROBE_SEND_CTRL", request.c_str());
        int code = run_and_wait(quoted_argument(wide(probe_file())), DETACHED_PROCESS);
        SetEnvironmentVariableW(L"PROBE_SEND_CTRL", nullptr);
        ASSERT_EQ(code, 0) << "the sender could not reach the console";
    }
};

// The child, created in the command's job (from Windows 10 on) and
// sharing its console and standard handles under /b, gets the Ctrl+C; the
// command, which handles it from before the start, does not end. A
// failure means the Ctrl+C ended the command itself, or that the child on
// its console did not receive it (it inherited the command's ignoring).
TEST_F(Ctrl, CtrlCReachesAChildOnTheConsoleButNotTheCommand) {
    options.set_env["PROBE_SLEEP_MS"] = "20000";
    BackgroundRun run = start_tovik({"/wait", "/b", PROBE}, options);
    ASSERT_TRUE(wait_for_file(report));
    send(run, CTRL_C_EVENT);
    EXPECT_EQ(finish_run(run), 42);
    EXPECT_EQ(read_file(seen), "c");
}

// A failure means the Ctrl+C reached a child that has a console of its
// own, or ended the command.
TEST_F(Ctrl, CtrlCDoesNotReachAChildWithAConsoleOfItsOwn) {
    options.set_env["PROBE_SLEEP_MS"] = "2000";
    options.set_env["PROBE_EXIT"] = "7";
    BackgroundRun run = start_tovik({"/wait", PROBE}, options);
    ASSERT_TRUE(wait_for_file(report));
    send(run, CTRL_C_EVENT);
    EXPECT_EQ(finish_run(run), 7);
    EXPECT_FALSE(file_exists(seen));
}

// The child handles Ctrl+Break and goes on; the command ends by it, and
// its job, which the child was created in, ends the child. A failure means
// the command ignored Ctrl+Break, or left its child running.
TEST_F(Ctrl, CtrlBreakEndsTheCommandAndItsJobTheChild) {
    options.set_env["PROBE_SLEEP_MS"] = "20000";
    BackgroundRun run = start_tovik({"/wait", "/b", PROBE}, options);
    ASSERT_TRUE(wait_for_file(report));
    long child = read_probe_report(report).pid;
    send(run, CTRL_BREAK_EVENT);
    EXPECT_EQ(static_cast<DWORD>(finish_run(run)), static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
    EXPECT_TRUE(ends_within(child, 2000));
    end_process(child);
}

} // namespace
