// The wait on the shell route, where the shell starts the handler and the
// command sees it only afterwards: a handler that handed the document to a
// running instance and ended, or one behind a handle that the job cannot
// take, is never reported as a failed open nor ended by the command.
#include "launcher/launch.h"
#include "launcher/parameters.h"
#include "tests/double/recording.h"
#include "trace/config.h"
#include "trace/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

UINT exit_code = 0;

void open_and_wait() {
    WCHAR *no_arguments[] = {nullptr};
    build_parameters(no_arguments);
    try {
        launch_shell(no_arguments);
    } catch (const ProcessExit &exit) {
        exit_code = exit.exit_code;
    }
}

class ShellWait : public ::testing::Test {
  protected:
    void SetUp() override {
        recording = Recording{};
        launch_settings = LaunchSettings{};
        write_default_settings();
        launch_settings.exec_info.fMask |= SEE_MASK_NOCLOSEPROCESS;
        launch_settings.wait = TRUE;
        launch_settings.exec_info.lpFile = u"Z:\\doc\\report.docx";
        recording.shell_process = FAKE_PROCESS;
        recording.child_exit_code = 7;
        setenv("LC_ALL", "en_US.UTF-8", 1);
        // Every class on, read from no configuration.
        saved_default_ = trace_default_flags;
        saved_channel_ = trace_channel_tovik.flags;
        saved_count_ = trace_entry_count;
        trace_entry_count = 0;
        trace_default_flags = 0x0F;
        trace_channel_tovik.flags = 0x0F;
    }

    void TearDown() override {
        trace_default_flags = saved_default_;
        trace_channel_tovik.flags = saved_channel_;
        trace_entry_count = saved_count_;
    }

    static long count(const char *service) {
        return std::count(recording.calls.begin(), recording.calls.end(), service);
    }

  private:
    unsigned char saved_default_ = 0;
    unsigned char saved_channel_ = 0;
    int saved_count_ = 0;
};

TEST_F(ShellWait, AHandlerThatHandedOffAndEndedGivesItsExitCode) {
    recording.child_ended = true;
    std::string warnings = standard_error_of(open_and_wait);
    EXPECT_EQ(exit_code, 7U);
    EXPECT_EQ(count("TerminateProcess"), 0);
    EXPECT_EQ(recording.output, "");
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(recording.calls.back(), "ExitProcess");
}

TEST_F(ShellWait, ARunningHandlerTheJobCannotTakeIsWaitedForWithAWarning) {
    recording.assign_result = FALSE;
    recording.job_error = ERROR_ACCESS_DENIED;
    std::string warnings = standard_error_of(open_and_wait);
    EXPECT_EQ(exit_code, 7U);
    EXPECT_EQ(count("TerminateProcess"), 0);
    EXPECT_EQ(recording.output, "");
    EXPECT_EQ(recording.waited_ms, INFINITE);
    EXPECT_NE(warnings.find("warn:tovik:wait_or_leave the job cannot hold the process (error 5)"),
              std::string::npos)
        << warnings;
}

// Other refusals end the handler as the direct route ends its child, but a
// handler that cannot be ended runs: the open has not failed.
TEST_F(ShellWait, AnotherRefusalEndsTheHandlerUnlessItCannotBeEnded) {
    recording.assign_result = FALSE;
    recording.job_error = ERROR_TOO_MANY_OPEN_FILES;
    open_and_wait();
    EXPECT_EQ(exit_code, 1U);
    EXPECT_EQ(recording.terminated_process, FAKE_PROCESS);
    EXPECT_NE(recording.output.find("ShellExecuteEx failed: Too many files are open"),
              std::string::npos);

    SetUp();
    recording.assign_result = FALSE;
    recording.job_error = ERROR_TOO_MANY_OPEN_FILES;
    recording.terminate_result = FALSE;
    std::string warnings = standard_error_of(open_and_wait);
    EXPECT_EQ(exit_code, 7U);
    EXPECT_EQ(recording.output, "");
    EXPECT_NE(warnings.find("(error 4): waiting without it"), std::string::npos) << warnings;
}

TEST_F(ShellWait, TheOpenIsMadeWhereCtrlCCannotEndTheCommand) {
    open_and_wait();
    EXPECT_EQ(exit_code, 7U);
    EXPECT_EQ(recording.survives_ctrl_c_at_launch, true);
    EXPECT_FALSE(recording.child_inherits_ctrl_c_ignore);
    EXPECT_EQ(recording.assigned_process, FAKE_PROCESS);
}

} // namespace
