// Waiting on real runs: the child's exit code, Ctrl+C during the wait and
// the kill-on-close job.
#include "tests/e2e/direct_run.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <future>
#include <sstream>

namespace {

class Wait : public ProbeRun {
  protected:
    // Starts `argv` on another thread; the report says when the probe runs.
    std::future<RunResult> start(const std::vector<std::string> &argv) {
        return std::async(std::launch::async, [this, argv] { return run_command(argv, options); });
    }
};

struct ExitCase {
    const char *exit_code;
    const char *signal;
    int expected;
};

const ExitCase EXIT_CASES[] = {{"0", "15", 143}, {"0", "9", 137}, {"0", "6", 134}};

TEST_F(Wait, AChildEndedBySignalNGivesOneHundredAndTwentyEightPlusN) {
    for (const ExitCase &c : EXIT_CASES) {
        options.set_env["PROBE_EXIT"] = c.exit_code;
        options.set_env["PROBE_SIGNAL"] = c.signal;
        for (const char *console : {"/wait", "/b"}) {
            RunResult result = run_tovik({"/wait", console, PROBE}, options);
            EXPECT_EQ(result.exit_code, c.expected) << c.exit_code << " " << c.signal << console;
            EXPECT_EQ(result.out, "");
        }
    }
}

// A starter that ignores SIGCHLD hands that on; the kernel would then reap
// the child before the command could read its code.
TEST_F(Wait, TheChildsExitCodeSurvivesAStarterThatIgnoresSigchld) {
    options.set_env["PROBE_EXIT"] = "42";
    write_file(root + "/script", "#!/bin/sh\nexit 42\n", 0755);
    for (const std::string &target : {PROBE, windows_form(root + "/script")}) {
        RunResult result = run_command(
            {"bash", "-c", "trap '' CHLD; exec \"$0\" \"$@\"", TOVIK_BINARY, "/wait", target},
            options);
        EXPECT_EQ(result.exit_code, 42) << target << result.out;
    }
}

// The wait status of the command started with `environment`, in `folder`,
// with core dumps allowed as far as the hard limit lets them be.
int wait_status_of(const std::vector<std::string> &arguments, std::vector<std::string> environment,
                   const std::string &folder) {
    std::vector<std::string> argv{TOVIK_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv_pointers = pointers(argv);
    std::vector<char *> environment_pointers = pointers(environment);
    pid_t pid = fork();
    if (pid == 0) {
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        core.rlim_cur = core.rlim_max;
        setrlimit(RLIMIT_CORE, &core);
        if (chdir(folder.c_str()) == 0) {
            execve(argv[0].c_str(), argv_pointers.data(), environment_pointers.data());
        }
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Ctrl+C and Ctrl+\ of the child end the command by the same signal, with
// no core dump of its own; other signals give 128 + N as an exit code.
TEST_F(Wait, AnInterruptedChildEndsTheCommandByItsSignal) {
    struct Case {
        int signal;
        bool relayed;
    };
    const Case cases[] = {{SIGINT, true}, {SIGQUIT, true}, {SIGTERM, false}, {SIGABRT, false}};
    for (const Case &c : cases) {
        for (const char *console : {"/wait", "/b"}) {
            int status = wait_status_of(
                {"/wait", console, PROBE},
                {"PROBE_REPORT=" + report, "PROBE_SIGNAL=" + std::to_string(c.signal), "LC_ALL=C"},
                root);
            if (c.relayed) {
                ASSERT_TRUE(WIFSIGNALED(status)) << c.signal << console;
                EXPECT_EQ(WTERMSIG(status), c.signal) << console;
                EXPECT_FALSE(WCOREDUMP(status)) << c.signal << console;
            } else {
                ASSERT_TRUE(WIFEXITED(status)) << c.signal << console;
                EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal) << console;
            }
        }
    }
}

// The command runs in a session of its own, so that Ctrl+C can be sent to
// its process group as a terminal would.
TEST_F(Wait, CtrlCReachesAChildInTheGroupButNotTheCommand) {
    options.set_env["PROBE_SLEEP_MS"] = "20000";
    std::future<RunResult> run = start({"setsid", TOVIK_BINARY, "/wait", "/b", PROBE});
    ASSERT_TRUE(wait_for_file(report));
    ProbeReport received = read_probe_report(report);
    ASSERT_EQ(received.pgid, received.ppid);
    ASSERT_TRUE(becomes_true([&] { return ignores_sigint(received.ppid); }));
    kill(static_cast<pid_t>(-received.pgid), SIGINT);
    // The command ignored SIGINT while it waited; it ends by the child's
    // signal only once the child has ended.
    EXPECT_EQ(run.get().exit_code, 128 + SIGINT);
    EXPECT_TRUE(process_ended(received.pid));
}

TEST_F(Wait, CtrlCDoesNotReachAChildWithAConsoleOfItsOwn) {
    options.set_env["PROBE_SLEEP_MS"] = "500";
    options.set_env["PROBE_EXIT"] = "7";
    std::future<RunResult> run = start({"setsid", TOVIK_BINARY, "/wait", PROBE});
    ASSERT_TRUE(wait_for_file(report));
    long command = read_probe_report(report).ppid;
    ASSERT_TRUE(becomes_true([&] { return ignores_sigint(command); }));
    kill(static_cast<pid_t>(-command), SIGINT);
    EXPECT_EQ(run.get().exit_code, 7);
}

} // namespace
