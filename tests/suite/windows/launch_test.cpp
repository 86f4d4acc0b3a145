// What the probe reports of its start on Windows: its priority class, its
// console and the command line it was given.
#include "tests/suite/probe_run.h"
#include "tests/suite/windows/windows_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

class Launch : public ProbeRun {
  protected:
    ProbeReport launch(const std::vector<std::string> &arguments) {
        std::filesystem::remove(report);
        RunResult result = run_tovik(arguments, options);
        EXPECT_EQ(result.exit_code, 0) << result.out;
        return read_probe_report(report);
    }
};

// A failure means the option's class did not reach CreateProcessW. Without
// the privilege to raise it so far, the system gives realtime as high.
TEST_F(Launch, EachPriorityOptionGivesItsClass) {
    const std::pair<const char *, const char *> rows[] = {{"/low", "low"},
                                                          {"/belownormal", "belownormal"},
                                                          {"/normal", "normal"},
                                                          {"/abovenormal", "abovenormal"},
                                                          {"/high", "high"}};
    for (const auto &[option, priority] : rows) {
        EXPECT_EQ(launch({"/wait", option, PROBE}).priority, priority) << option;
    }
    std::string realtime = launch({"/wait", "/realtime", PROBE}).priority;
    EXPECT_TRUE(realtime == "realtime" || realtime == "high") << realtime;
}

// The command has a console of its own here (CREATE_NEW_CONSOLE, hidden),
// as a hosted runner's step has none. A failure means /b gave the child a
// new console, or that without it the child shared the command's.
TEST_F(Launch, OnlyUnderBTheChildSharesTheCommandsConsole) {
    options.own_console = true;
    const std::pair<const char *, bool> rows[] = {{"/b", true}, {"/normal", false}};
    for (const auto &[option, shared] : rows) {
        ProbeReport received = launch({"/wait", option, PROBE});
        bool with_command = std::find(received.console.begin(), received.console.end(),
                                      received.ppid) != received.console.end();
        EXPECT_EQ(with_command, shared) << option;
    }
}

// Today's rule: the quoted full path, one space and the parameter string.
// A failure means the child reads another command line than the one its
// arguments were quoted for.
TEST_F(Launch, TheChildsCommandLineIsItsQuotedPathAndTheParameters) {
    EXPECT_EQ(launch({"/wait", PROBE, "a", "b c", ""}).command_line,
              "\"" + PROBE + "\" a \"b c\" \"\"");
}

// docs/windows-try-it.md: "App execution aliases keep the options". Where
// the runner has winget, its alias starts directly under /b; a failure
// means an app execution alias was not started, or not as a program.
TEST_F(Launch, AnAppExecutionAliasStarts) {
    const char *local = std::getenv("LOCALAPPDATA");
    std::string alias =
        std::string(local == nullptr ? "" : local) + "\\Microsoft\\WindowsApps\\winget.exe";
    if (local == nullptr || GetFileAttributesW(wide(alias).c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no winget alias on this machine";
    }
    EXPECT_EQ(run_tovik({"/wait", "/b", "winget", "--version"}).exit_code, 0);
}

} // namespace
