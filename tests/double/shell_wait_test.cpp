// The wait on the shell route, where the shell starts the handler and the
// command sees it only afterwards: a handler that handed the document to a
// running instance and ended, or one behind a handle that the job cannot
// take, is never reported as a failed open nor ended by the command. A
// program that asks for elevation takes that route too.
#include "launcher/direct_route.h"
#include "launcher/launch_settings.h"
#include "launcher/parameters.h"
#include "launcher/shell_route.h"
#include "tests/double/recording.h"
#include "tests/double/report.h"
#include "trace/config.h"
#include "trace/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

UINT exit_code = 0;

void open_and_wait() {
    WCHAR *no_arguments[] = {nullptr};
    build_parameters(no_arguments, nullptr);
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

void start_directly() {
    launch_settings.exec_info.lpParameters = parameters_block(u"/s \"a b\"");
    try {
        launch_direct();
    } catch (const ProcessExit &exit) {
        exit_code = exit.exit_code;
    }
}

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

// The open enters COM's apartment, whose window must have its messages
// handled while the command waits, on the shell route and on the route of
// an elevated program alike.
TEST_F(ShellWait, TheWaitHandlesTheMessagesOfTheApartmentsWindow) {
    for (void (*run)() : {open_and_wait, start_directly}) {
        SetUp();
        recording.system.asks_for_elevation.insert(u"C:\\x.exe");
        if (run == start_directly) {
            launch_settings.exec_info.lpFile = u"C:\\x.exe";
        }
        run();
        std::string name = run == open_and_wait ? "shell route" : "elevated";
        EXPECT_EQ(exit_code, 7U) << name;
        EXPECT_TRUE(recording.system.in_apartment) << name;
        EXPECT_FALSE(recording.system.waited_deaf_in_apartment) << name;
        EXPECT_EQ(recording.system.dispatched_messages, 1) << name;
        EXPECT_EQ(recording.system.queued_messages, 0) << name;
    }
}

TEST_F(ShellWait, TheOpenIsMadeWhereCtrlCCannotEndTheCommand) {
    open_and_wait();
    EXPECT_EQ(exit_code, 7U);
    EXPECT_EQ(recording.survives_ctrl_c_at_launch, true);
    EXPECT_FALSE(recording.child_inherits_ctrl_c_ignore);
    EXPECT_EQ(recording.assigned_process, FAKE_PROCESS);
}

// CreateProcessW does not elevate; the shell starts the same file with the
// same parameters after the user's consent. Its process cannot join the
// job, and is waited for without it; the options that only the direct
// route carries are named in a warning, those given and no others.
TEST_F(ShellWait, AProgramThatAsksForElevationStartsThroughTheShell) {
    const char16_t *regedit = u"C:\\Windows\\regedit.exe";
    const std::string cannot_hold =
        "warn:tovik:wait_or_leave the job cannot hold the process (error 5): waiting without it";
    const std::string without = "warn:tovik:launch_elevated the program asks for elevation: the "
                                "shell starts it without ";
    struct Case {
        bool wait;
        void (*options)(LaunchSettings &);
        UINT exit_code;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {false, [](LaunchSettings &) {}, 0, {}},
        {true, [](LaunchSettings &) {}, 7, {cannot_hold}},
        {false,
         [](LaunchSettings &settings) {
             settings.title = const_cast<LPWSTR>(u"Build");
             settings.creation_flags = HIGH_PRIORITY_CLASS;
             settings.machine = IMAGE_FILE_MACHINE_AMD64;
         },
         0,
         {without + "the title, /b, the priority, /machine\n"}},
        {true,
         [](LaunchSettings &settings) {
             settings.creation_flags = 0;
             settings.inherit_handles = TRUE;
         },
         7,
         {without + "/exec\n", cannot_hold}},
        // the file itself is started, not the class it was named with
        {false,
         [](LaunchSettings &settings) {
             settings.exec_info.fMask |= SEE_MASK_CLASSNAME;
             settings.exec_info.lpClass = u"txtfile";
         },
         0,
         {}},
    };
    for (const Case &c : cases) {
        SetUp();
        std::string name = "case " + std::to_string(&c - cases);
        recording.system.asks_for_elevation.insert(regedit);
        launch_settings.exec_info.lpFile = regedit;
        launch_settings.exec_info.lpDirectory = u"C:\\work";
        launch_settings.wait = c.wait;
        if (!c.wait) {
            launch_settings.exec_info.fMask &= ~SEE_MASK_NOCLOSEPROCESS;
        }
        c.options(launch_settings);
        std::string warnings = standard_error_of(start_directly);
        EXPECT_EQ(exit_code, c.exit_code) << name;
        EXPECT_EQ(recording.output, "") << name;
        EXPECT_TRUE(recording.system.started_elevated) << name;
        EXPECT_EQ(recording.shell_files, std::vector<std::u16string>{regedit}) << name;
        ASSERT_EQ(recording.shell_masks.size(), 1U) << name;
        EXPECT_EQ(recording.shell_masks[0] & SEE_MASK_CLASSNAME, 0U) << name;
        EXPECT_EQ(recording.shell_parameters, std::vector<std::u16string>{u"/s \"a b\""}) << name;
        EXPECT_EQ(count("TerminateProcess"), 0) << name;
        std::size_t at = 0;
        for (const std::string &warning : c.warnings) {
            at = warnings.find(warning, at);
            EXPECT_NE(at, std::string::npos) << name << ": " << warnings;
        }
        EXPECT_EQ(count("MsgWaitForMultipleObjects") != 0, c.wait) << name;
        if (c.wait) {
            EXPECT_EQ(recording.waited_handle, FAKE_ELEVATED_PROCESS) << name;
            EXPECT_EQ(recording.waited_ms, INFINITE) << name;
        }
        if (c.warnings.empty()) {
            EXPECT_EQ(warnings.find("warn:"), std::string::npos) << name << ": " << warnings;
        }
    }
}

TEST_F(ShellWait, AnElevationRefusedIsAFailedLaunch) {
    const char16_t *setup = u"C:\\Downloads\\setup.exe";
    recording.system.asks_for_elevation.insert(setup);
    recording.system.consent = false;
    launch_settings.exec_info.lpFile = setup;
    start_directly();
    EXPECT_EQ(exit_code, 1U);
    EXPECT_EQ(recording.output, report_of(ERROR_CANCELLED, setup));
}

} // namespace
