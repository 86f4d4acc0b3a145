// A program named as users name it, without folder or suffix, with PATHEXT
// unset: it is found on PATH and takes the direct route, with every rule
// of that route.
#include "tests/e2e/direct_run.h"
#include "tests/support/terminal.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

class BareName : public ::testing::Test {
  protected:
    ScratchFolder scratch;
    std::string root = scratch.path();
    std::string report = root + "/report";
    std::string tool = root + "/bin/tool";
    RunOptions options;

    void SetUp() override {
        fs::create_directories(root + "/bin");
        fs::create_directories(root + "/work");
        fs::copy_file(PROBE_BINARY, tool);
        options.cwd = root;
        options.set_env = {
            {"PROBE_REPORT", report}, {"PATH", root + "/bin:/usr/bin:/bin"}, {"LC_ALL", "C"}};
        options.unset_env = {"PATHEXT", "LANG", "LC_MESSAGES", "DISPLAY", "WAYLAND_DISPLAY"};
    }

    ProbeReport launch(const Arguments &arguments) {
        fs::remove(report);
        RunResult result = run_tovik(arguments, options);
        EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
        EXPECT_TRUE(wait_for_file(report)) << "nothing was started: " << result.out;
        return file_exists(report) ? read_probe_report(report) : ProbeReport{};
    }
};

TEST_F(BareName, TakesTheDirectRouteWithItsRules) {
    ProbeReport plain = launch({"tool", "a b"});
    EXPECT_EQ(plain.args, (Arguments{tool, "a b"}));
    EXPECT_EQ(plain.sid, plain.pid);
    EXPECT_EQ(launch({"/low", "tool"}).nice, 19);
    EXPECT_EQ(launch({"/d", root + "/work", "tool"}).cwd, root + "/work");
    EXPECT_EQ(launch({"/b", "tool"}).sid, getsid(0));
}

// A PATHEXT that is set but empty is read as an unset one: the program is
// still found as it is and keeps the options of the direct route.
TEST_F(BareName, AnEmptyPathextIsTheDefaultList) {
    options.set_env["PATHEXT"] = "";
    options.unset_env.erase(
        std::find(options.unset_env.begin(), options.unset_env.end(), "PATHEXT"));
    ProbeReport report_of_launch = launch({"/low", "tool"});
    EXPECT_EQ(report_of_launch.nice, 19);
    EXPECT_EQ(launch({"/b", "tool"}).sid, getsid(0));
}

// Descriptor 5 is open without close-on-exec in the command.
TEST_F(BareName, UnderExecItInheritsTheCommandsDescriptors) {
    auto descriptors = [&](const std::string &option) {
        fs::remove(report);
        RunResult result = run_command(
            {"sh", "-c", "exec 5</dev/null; exec \"$0\" " + option + " tool", TOVIK_BINARY},
            options);
        EXPECT_EQ(result.exit_code, 0) << result.out;
        return read_probe_report(report).fds;
    };
    std::vector<int> inherited = descriptors("/exec");
    EXPECT_NE(std::find(inherited.begin(), inherited.end(), 5), inherited.end());
    std::vector<int> standard = descriptors("/wait");
    EXPECT_EQ(std::find(standard.begin(), standard.end(), 5), standard.end());
}

// Scripts write the empty title as "", which reaches the command as an
// empty argument.
TEST_F(BareName, AnEmptyTitleMayStandBeforeOptionsAndTarget) {
    EXPECT_EQ(launch({"", "/wait", "tool", "x"}).args, (Arguments{tool, "x"}));
    EXPECT_EQ(launch({"/b", "", "tool", ""}).args, (Arguments{tool, ""}));
}

// A program that the shell route starts gets a session of its own unless
// /b or /exec asks for the caller's console.
TEST_F(BareName, TheShellRouteGivesAProgramASessionOfItsOwn) {
    std::string script = root + "/bin/script";
    write_file(script, "#!/bin/sh\nexec " + std::string(PROBE_BINARY) + " \"$@\"\n", 0755);
    ProbeReport opened = launch({"script", "a"});
    EXPECT_EQ(opened.args, (Arguments{PROBE_BINARY, "a"}));
    EXPECT_EQ(opened.sid, opened.pid);
    EXPECT_EQ(launch({"/exec", "script"}).sid, getsid(0));
    ProbeReport shared = launch({"/b", "/wait", "script"});
    EXPECT_EQ(shared.sid, getsid(0));
    EXPECT_NE(shared.pgid, shared.pid);
    options.set_env["PATHEXT"] = ".com";
    ProbeReport by_shell = launch({"tool"});
    EXPECT_EQ(by_shell.sid, by_shell.pid);
}

// Runs tovik with `arguments` as the leader of a new session whose
// controlling terminal is `terminal`; returns its pid.
pid_t start_on_terminal(const RawTerminal &terminal, const Arguments &arguments,
                        std::vector<std::string> environment) {
    Arguments argv{TOVIK_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv_pointers = pointers(argv);
    std::vector<char *> environment_pointers = pointers(environment);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(terminal.slave, TIOCSCTTY, 0);
        for (int fd = 0; fd < 3; ++fd) {
            dup2(terminal.slave, fd);
        }
        execve(argv[0].c_str(), argv_pointers.data(), environment_pointers.data());
        _exit(127);
    }
    return pid;
}

// Ctrl+C typed at the terminal reaches a waited-for child that shares it;
// the command then ends by the same signal, so that a calling shell stops
// a loop around it.
TEST_F(BareName, CtrlCAtTheTerminalEndsTheCommandByTheSameSignal) {
    RawTerminal terminal = open_raw_terminal();
    // Typed characters must act as a terminal's keys do.
    termios settings{};
    tcgetattr(terminal.slave, &settings);
    settings.c_lflag |= ISIG;
    settings.c_cc[VINTR] = 3;
    tcsetattr(terminal.slave, TCSANOW, &settings);
    std::vector<std::string> environment{"PROBE_REPORT=" + report, "PROBE_SLEEP_MS=20000",
                                         "PATH=" + root + "/bin", "LC_ALL=C"};
    pid_t command = start_on_terminal(terminal, {"/wait", "/b", "tool"}, environment);
    ASSERT_TRUE(wait_for_file(report));
    long child = read_probe_report(report).pid;
    ASSERT_TRUE(becomes_true([&] { return ignores_sigint(command); }));
    ASSERT_EQ(write(terminal.master, "\x03", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(command, &status, 0), command);
    EXPECT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_FALSE(WCOREDUMP(status));
    end_process(child);
    close(terminal.master);
    close(terminal.slave);
}

} // namespace
