// The command with no target, on real runs: the user's shell stands in for
// the command interpreter. In a graphical session it opens in a terminal
// window of its own; otherwise it runs in the caller's terminal, and the
// command waits for it.
#include "tests/e2e/direct_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

class Interpreter : public ::testing::Test {
  protected:
    ScratchFolder scratch;
    std::string root = scratch.path();
    std::string report = root + "/report";
    std::string shell = root + "/user-shell";
    RunOptions options;

    void SetUp() override {
        fs::create_directories(root + "/bin");
        write_file(shell, "#!/bin/sh\nexec " + std::string(PROBE_BINARY) + " shell \"$@\"\n", 0755);
        options.cwd = root;
        // Only the stand-in terminals can be found.
        options.set_env = {{"PROBE_REPORT", report},
                           {"PROBE_EXIT", "7"},
                           {"SHELL", shell},
                           {"PATH", root + "/bin"},
                           {"LC_ALL", "C"}};
        options.unset_env = {"PATHEXT", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP"};
    }

    // A stand-in terminal emulator on PATH that starts the probe with its
    // own name and arguments.
    void install_terminal(const std::string &name) {
        write_file(root + "/bin/" + name,
                   "#!/bin/sh\nexec " + std::string(PROBE_BINARY) + " " + name + " \"$@\"\n", 0755);
    }

    struct Started {
        int exit_code;
        ProbeReport probe;
    };

    // Runs the command as the leader of a process group of its own, as a
    // shell starts it.
    Started run(const Arguments &arguments) {
        fs::remove(report);
        Arguments command{"setsid", "-w", TOVIK_BINARY};
        command.insert(command.end(), arguments.begin(), arguments.end());
        RunResult result = run_command(command, options);
        EXPECT_TRUE(wait_for_file(report)) << "nothing was started: " << result.out;
        return {result.exit_code, file_exists(report) ? read_probe_report(report) : ProbeReport{}};
    }
};

// display variables, terminals on PATH, desktop -> the program started
TEST_F(Interpreter, InAGraphicalSessionItOpensInATerminalWindowOfItsOwn) {
    struct Case {
        std::string variable;
        std::vector<std::string> terminals;
        std::string desktop;
        Arguments expected;
    };
    const Case cases[] = {
        {"DISPLAY", {"x-terminal-emulator", "konsole"}, "KDE", {"x-terminal-emulator", "-e"}},
        {"WAYLAND_DISPLAY", {"x-terminal-emulator"}, "", {"x-terminal-emulator", "-e"}},
        {"DISPLAY", {"konsole"}, "KDE", {"konsole", "-e"}},
        {"DISPLAY", {"xfce4-terminal", "konsole"}, "ubuntu:XFCE", {"xfce4-terminal", "-x"}},
        {"DISPLAY", {"gnome-terminal"}, "GNOME", {"gnome-terminal", "--"}},
    };
    for (const Case &c : cases) {
        fs::remove_all(root + "/bin");
        fs::create_directories(root + "/bin");
        for (const std::string &terminal : c.terminals) {
            install_terminal(terminal);
        }
        RunOptions saved = options;
        options.set_env[c.variable] = ":tovik-test";
        if (!c.desktop.empty()) {
            options.set_env["XDG_CURRENT_DESKTOP"] = c.desktop;
        }
        Started started = run({});
        options = saved;
        Arguments expected{PROBE_BINARY};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.push_back(shell);
        EXPECT_EQ(started.exit_code, 0) << c.expected[0];
        EXPECT_EQ(started.probe.args, expected) << c.expected[0];
        EXPECT_EQ(started.probe.sid, started.probe.pid) << c.expected[0];
    }
}

// Without a window to open, or with /b or /exec, which ask for the
// caller's console, the shell shares the caller's terminal in the
// command's own process group (so in the foreground), and the command ends
// with its code whether or not it was asked to wait.
TEST_F(Interpreter, OtherwiseItRunsInTheCallersTerminalAndIsWaitedFor) {
    struct Case {
        std::string display;
        Arguments arguments;
    };
    install_terminal("konsole");
    const Case cases[] = {
        {"", {}},        {"", {"/b"}},
        {"", {"/wait"}}, {":tovik-test", {"/min"}}, // no terminal that this desktop names
        {"", {"/exec"}},
    };
    for (const Case &c : cases) {
        if (!c.display.empty()) {
            options.set_env["DISPLAY"] = c.display;
        }
        Started started = run(c.arguments);
        options.set_env.erase("DISPLAY");
        std::string label = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(started.exit_code, 7) << label;
        EXPECT_EQ(started.probe.args, (Arguments{PROBE_BINARY, "shell"})) << label;
        EXPECT_EQ(started.probe.pgid, started.probe.ppid) << label;
    }
    options.set_env["DISPLAY"] = ":tovik-test";
    install_terminal("x-terminal-emulator");
    for (const char *option : {"/exec", "/b"}) {
        Started shared = run({option});
        EXPECT_EQ(shared.exit_code, 7) << option;
        EXPECT_EQ(shared.probe.args, (Arguments{PROBE_BINARY, "shell"})) << option;
        EXPECT_EQ(shared.probe.pgid, shared.probe.ppid) << option;
    }
}

// A shell that cannot be run is what the reason names, not the cmd.exe it
// stands in for, in a window or not; and no window opens for it.
TEST_F(Interpreter, AShellThatCannotRunIsNamedAsTheCause) {
    struct Case {
        std::string shell;
        std::string display;
        std::string reason;
    };
    write_file(root + "/not-executable", "#!/bin/sh\n", 0644);
    install_terminal("x-terminal-emulator");
    const std::string missing = root + "/no-such-shell";
    const std::string unexecutable = root + "/not-executable";
    const Case cases[] = {
        {missing, "", "The file " + windows_form(missing) + " cannot be found."},
        {missing, ":tovik-test", "The file " + windows_form(missing) + " cannot be found."},
        {unexecutable, "", "Access to " + windows_form(unexecutable) + " is denied."},
    };
    for (const Case &c : cases) {
        options.set_env["SHELL"] = c.shell;
        if (!c.display.empty()) {
            options.set_env["DISPLAY"] = c.display;
        }
        fs::remove(report);
        RunResult result = run_tovik({"/wait"}, options);
        options.set_env.erase("DISPLAY");
        EXPECT_EQ(result.exit_code, 1) << c.shell;
        EXPECT_EQ(result.out, LAUNCH_FAILED + c.reason + "\n") << c.shell;
        EXPECT_FALSE(file_exists(report)) << c.shell;
    }
}

} // namespace
