// Waiting on real runs: the child's exit code, and the kill-on-close job.
#include "tests/suite/probe_run.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class Wait : public ProbeRun {};

TEST_F(Wait, EndsWithTheChildsExitCode) {
    for (const char *code : {"0", "42", "255"}) {
        options.set_env["PROBE_EXIT"] = code;
        for (const char *console : {"/wait", "/b"}) {
            RunResult result = run_tovik({"/wait", console, PROBE}, options);
            EXPECT_EQ(result.exit_code, std::stoi(code)) << code << console;
            EXPECT_EQ(result.out, "");
        }
    }
}

TEST_F(Wait, WithoutWaitTheCommandEndsWithZero) {
    options.set_env["PROBE_EXIT"] = "42";
    EXPECT_EQ(run_tovik({PROBE}, options).exit_code, 0);
}

// The child is in the job from its start (on Windows 10 and later it is
// created in it, before, it runs only once assigned), and the job, which
// lets the child's own children break away, ends it with the command.
TEST_F(Wait, KillingTheWaitingCommandKillsTheChildButNotTheGrandchild) {
    std::string grandchild_file = path_in(root, "grandchild");
    options.set_env["PROBE_SLEEP_MS"] = "20000";
    options.set_env["PROBE_GRANDCHILD"] = grandchild_file;
    // On Linux the child drops its parent-death signal, so that only the
    // job can end it.
    options.set_env["PROBE_CLEAR_PARENT_DEATH"] = "1";
    BackgroundRun run = start_tovik({"/wait", PROBE}, options);
    ASSERT_TRUE(wait_for_file(report));
    ProbeReport received = read_probe_report(report);
    long grandchild = grandchild_pid(grandchild_file);
    ASSERT_TRUE(job_holds(received));
    kill_run(run);
    EXPECT_EQ(finish_run(run), KILLED_EXIT_CODE);
    EXPECT_TRUE(ends_within(received.pid, 1000));
    EXPECT_FALSE(process_ended(grandchild));
    end_process(received.pid);
    end_process(grandchild);
}

TEST_F(Wait, WithoutWaitTheChildIsInNoJob) {
    options.set_env["PROBE_SLEEP_MS"] = "20000";
    BackgroundRun run = start_tovik({PROBE}, options);
    EXPECT_EQ(finish_run(run), 0);
    ASSERT_TRUE(wait_for_file(report));
    long child = read_probe_report(report).pid;
    EXPECT_FALSE(ends_within(child, 300));
    end_process(child);
}

} // namespace
