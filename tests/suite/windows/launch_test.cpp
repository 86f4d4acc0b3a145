// What the probe reports of its start on Windows: its priority class, its
// console, its standard handles and the command line it was given.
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
// docs/windows-try-it.md: "/b writes where tovik's output goes".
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

// Sharing the console, the child has the command's standard handles: what
// it writes reaches the pipe that the command's output goes to, as
// `tovik /b /wait git --version > log.txt` writes the file. With a console
// of its own it writes there. A failure means /b left the child the
// console's buffers (the pipe stays empty), or that a child with a new
// console wrote into the command's output.
TEST_F(Launch, UnderBTheChildWritesWhereTheCommandsOutputGoes) {
    options.own_console = true;
    const std::pair<const char *, std::string> rows[] = {{"/b", "shared\r\n"}, {"/normal", ""}};
    for (const auto &[option, out] : rows) {
        RunResult result =
            run_tovik({"/wait", option, "cmd", "/d", "/c", "echo", "shared"}, options);
        EXPECT_EQ(result.exit_code, 0) << option;
        EXPECT_EQ(result.out, out) << option;
    }
}

// The quoted full path, one space and the text that the user wrote after
// the target, as it stands: a program that reads its command line by other
// rules than the runtime's (cmd, msiexec, find) reads what it would if
// started directly. A failure means the child read a line rebuilt from the
// split arguments. docs/windows-try-it.md: "Arguments as you typed them".
TEST_F(Launch, TheChildsCommandLineIsItsQuotedPathAndTheTextTypedAfterIt) {
    const std::wstring rows[] = {
        L"a \"b c\" \"\"",
        L"/c \"\"C:\\Program Files\\App\\app.exe\" \"arg 1\"\"",
        L"/i x.msi INSTALLDIR=\"C:\\Program Files\\X\"  x",
        L"echo \"a\"b",
    };
    for (const std::wstring &typed : rows) {
        std::filesystem::remove(report);
        RunResult result =
            run_tovik_typed(L"/wait " + quoted_argument(wide(PROBE)) + L" " + typed, options);
        EXPECT_EQ(result.exit_code, 0) << result.out;
        EXPECT_EQ(read_probe_report(report).command_line, "\"" + PROBE + "\" " + narrow(typed));
    }
}

// A folder deeper than MAX_PATH, where the system has long paths enabled
// (the manifest declares the command aware of them): a program there is
// found on PATH and started. A failure means the search capped its
// candidates. docs/windows-try-it.md: "Programs in deep folders".
TEST_F(Launch, AProgramInAFolderDeeperThanMaxPathIsFound) {
    DWORD enabled = 0;
    DWORD size = sizeof enabled;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\FileSystem",
                     L"LongPathsEnabled", RRF_RT_REG_DWORD, nullptr, &enabled,
                     &size) != ERROR_SUCCESS ||
        enabled == 0) {
        GTEST_SKIP() << "long paths are not enabled on this machine";
    }
    std::wstring deep = L"\\\\?\\" + wide(root);
    for (const wchar_t letter : {L'd', L'e'}) {
        deep += L"\\" + std::wstring(150, letter);
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
    }
    ASSERT_TRUE(CopyFileW(wide(probe_file()).c_str(), (deep + L"\\tool.exe").c_str(), TRUE));
    options.set_env["PATH"] = narrow(deep.substr(4));
    options.set_env["PATHEXT"] = ".EXE";
    ProbeReport received = launch({"/wait", "tool", "x"});
    EXPECT_EQ(received.args.at(0), narrow(deep.substr(4)) + "\\tool.EXE");
    EXPECT_EQ(received.args.at(1), "x");
    DeleteFileW((deep + L"\\tool.exe").c_str());
    RemoveDirectoryW(deep.c_str());
    RemoveDirectoryW(deep.substr(0, deep.size() - 151).c_str());
}

// docs/windows-try-it.md: "App execution aliases keep the options". Where
// the runner has winget, its alias starts directly under /b and writes its
// version where the command's output goes; a failure means an app
// execution alias was not started, not as a program, or not with the
// command's standard handles.
TEST_F(Launch, AnAppExecutionAliasStarts) {
    const char *local = std::getenv("LOCALAPPDATA");
    std::string alias =
        std::string(local == nullptr ? "" : local) + "\\Microsoft\\WindowsApps\\winget.exe";
    if (local == nullptr || GetFileAttributesW(wide(alias).c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no winget alias on this machine";
    }
    RunResult result = run_tovik({"/wait", "/b", "winget", "--version"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out.rfind("v", 0), 0U) << result.out;
}

} // namespace
