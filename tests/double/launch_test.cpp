// What the direct route and the wait hand to the platform, where no real
// run can show it: the console title, the startup record, the attribute
// list and the job limits.
#include "launcher/direct_route.h"
#include "launcher/launch_settings.h"
#include "launcher/wait.h"
#include "platform/linux/runtime/windows_extras.h"
#include "tests/double/recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

namespace {

constexpr DWORD CTRL_BREAK_EVENT = 1;

class Launch : public ::testing::Test {
  protected:
    void SetUp() override {
        recording = Recording{};
        launch_settings = LaunchSettings{};
        write_default_settings();
        launch_settings.exec_info.lpFile = u"Z:\\bin\\tool";
        // The messages are read in English.
        setenv("LC_ALL", "en_US.UTF-8", 1);
        unsetenv("LANGUAGE");
    }

    std::u16string parameters = u"a \"b c\"";

    // Runs the direct route up to the end of the process, with `parameters`
    // in a block of their own as each run of the command has; returns the
    // code.
    UINT run_direct() const {
        launch_settings.exec_info.lpParameters = parameters_block(parameters.c_str());
        try {
            launch_direct();
        } catch (const ProcessExit &exit) {
            return exit.exit_code;
        }
    }
};

TEST_F(Launch, TheDirectRouteHandsOverTheFileTheCommandLineAndTheTitle) {
    launch_settings.title = const_cast<LPWSTR>(u"My title");
    launch_settings.exec_info.lpDirectory = u"Z:\\work";
    EXPECT_EQ(run_direct(), 0U);
    EXPECT_EQ(recording.application_name, u"Z:\\bin\\tool");
    EXPECT_EQ(recording.command_line, u"\"Z:\\bin\\tool\" a \"b c\"");
    EXPECT_EQ(recording.title, u"My title");
    EXPECT_EQ(recording.current_directory, u"Z:\\work");
    EXPECT_FALSE(recording.has_environment);
    EXPECT_EQ(recording.inherit_handles, FALSE);
    EXPECT_EQ(recording.startup_flags, STARTF_USESHOWWINDOW);
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"image_header_subsystem", "CreateProcessW",
                                                         "ExitProcess"}));
}

TEST_F(Launch, WithoutATitleOrParametersTheCommandLineEndsInASpace) {
    parameters = u"";
    EXPECT_EQ(run_direct(), 0U);
    EXPECT_EQ(recording.command_line, u"\"Z:\\bin\\tool\" ");
    EXPECT_EQ(recording.title, std::nullopt);
}

// The startup record's title must be null for a graphical image, and for
// a console image that makes no console; one whose header cannot be read
// (an app execution alias) keeps it.
TEST_F(Launch, ATitleGoesOnlyToTheNewConsoleOfAConsoleImage) {
    struct Case {
        WORD subsystem;
        DWORD creation_flags;
        bool titled;
    };
    constexpr WORD WINDOWS_CE_GUI = 9;
    const Case cases[] = {
        {IMAGE_SUBSYSTEM_WINDOWS_CUI, CREATE_NEW_CONSOLE, true},
        {0, CREATE_NEW_CONSOLE | HIGH_PRIORITY_CLASS, true},
        {IMAGE_SUBSYSTEM_WINDOWS_GUI, CREATE_NEW_CONSOLE, false},
        {WINDOWS_CE_GUI, CREATE_NEW_CONSOLE, false},
        {IMAGE_SUBSYSTEM_WINDOWS_CUI, 0, false},
        {IMAGE_SUBSYSTEM_WINDOWS_CUI, HIGH_PRIORITY_CLASS, false},
    };
    for (const Case &c : cases) {
        SetUp();
        recording.system.image_subsystem = c.subsystem;
        launch_settings.title = const_cast<LPWSTR>(u"My title");
        launch_settings.creation_flags = c.creation_flags;
        EXPECT_EQ(run_direct(), 0U);
        std::string name = "case " + std::to_string(&c - cases);
        EXPECT_EQ(recording.title,
                  c.titled ? std::optional<std::u16string>(u"My title") : std::nullopt)
            << name;
        EXPECT_FALSE(recording.title_without_console) << name;
        EXPECT_FALSE(recording.system.title_for_a_window) << name;
    }
}

// A child that shares the command's console (/b) reads and writes where
// the command does, as `tovik /b /wait git --version > log.txt` asks, and
// inherits those handles alone; with a console of its own it keeps that
// console's buffers; /exec hands on every inheritable handle.
TEST_F(Launch, UnderBTheChildGetsTheCommandsStandardHandlesAndNoOther) {
    const HANDLE IN = FAKE_CONSOLE_INPUT, OUT = FAKE_CONSOLE_OUTPUT, LOG = FAKE_LOG_FILE;
    const HANDLE BUFFER = CHILDS_CONSOLE_BUFFER;
    const HANDLE NOT_A_HANDLE = reinterpret_cast<HANDLE>(ULONG_PTR{0x1234});
    // Console pseudo-handles, as builds before Windows 8 gave them.
    const HANDLE OLD_IN = reinterpret_cast<HANDLE>(ULONG_PTR{3});
    const HANDLE OLD_OUT = reinterpret_cast<HANDLE>(ULONG_PTR{7});
    struct Case {
        const char *name;
        DWORD creation_flags;
        BOOL exec;
        std::array<HANDLE, 3> own;
        std::array<HANDLE, 3> child;
        std::set<HANDLE> inherited;
    };
    const Case cases[] = {
        {"/b", 0, FALSE, {IN, LOG, OUT}, {IN, LOG, OUT}, {IN, LOG, OUT}},
        {"a console of its own",
         CREATE_NEW_CONSOLE,
         FALSE,
         {IN, LOG, OUT},
         {BUFFER, BUFFER, BUFFER},
         {}},
        {"/exec", 0, TRUE, {IN, LOG, OUT}, {IN, LOG, OUT}, {IN, LOG, OUT, FAKE_PARENT_PIPE}},
        {"/b, 2>&1", 0, FALSE, {IN, LOG, LOG}, {IN, LOG, LOG}, {IN, LOG}},
        {"/b, no standard error", 0, FALSE, {IN, LOG, nullptr}, {IN, LOG, nullptr}, {IN, LOG}},
        {"/b, invalid handles",
         0,
         FALSE,
         {INVALID_HANDLE_VALUE, LOG, NOT_A_HANDLE},
         {nullptr, LOG, nullptr},
         {LOG}},
        {"/b, an old console", 0, FALSE, {OLD_IN, LOG, OLD_OUT}, {OLD_IN, LOG, OLD_OUT}, {LOG}},
        {"/b, no handles", 0, FALSE, {nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr}, {}},
    };
    for (const Case &c : cases) {
        SetUp();
        launch_settings.creation_flags = c.creation_flags;
        launch_settings.inherit_handles = c.exec;
        std::copy(c.own.begin(), c.own.end(), recording.system.standard_handles);
        EXPECT_EQ(run_direct(), 0U) << c.name;
        EXPECT_EQ(recording.system.child_standard, c.child) << c.name;
        EXPECT_EQ(recording.system.child_inherited, c.inherited) << c.name;
    }
}

// One list holds the machine, the job and the handles; an older build that
// refuses the job list keeps the handles in it, and one that refused the
// handle list would leave the child its console's buffers and nothing
// inherited.
TEST_F(Launch, TheHandleListSharesTheOneAttributeList) {
    struct Case {
        bool job_list_known;
        bool handle_list_known;
        std::vector<DWORD_PTR> attributes;
        HANDLE child_output;
    };
    const Case cases[] = {
        {true,
         true,
         {PROC_THREAD_ATTRIBUTE_MACHINE_TYPE, PROC_THREAD_ATTRIBUTE_JOB_LIST,
          PROC_THREAD_ATTRIBUTE_HANDLE_LIST},
         FAKE_LOG_FILE},
        {false,
         true,
         {PROC_THREAD_ATTRIBUTE_MACHINE_TYPE, PROC_THREAD_ATTRIBUTE_HANDLE_LIST},
         FAKE_LOG_FILE},
        {true,
         false,
         {PROC_THREAD_ATTRIBUTE_MACHINE_TYPE, PROC_THREAD_ATTRIBUTE_JOB_LIST},
         CHILDS_CONSOLE_BUFFER},
    };
    for (const Case &c : cases) {
        SetUp();
        recording.system.job_list_known = c.job_list_known;
        recording.system.handle_list_known = c.handle_list_known;
        launch_settings.creation_flags = 0;
        launch_settings.machine = IMAGE_FILE_MACHINE_AMD64;
        launch_settings.wait = TRUE;
        std::string name = "case " + std::to_string(&c - cases);
        EXPECT_EQ(run_direct(), 0U) << name;
        std::vector<DWORD_PTR> attributes;
        for (const RecordedAttribute &attribute : recording.attributes) {
            attributes.push_back(attribute.attribute);
        }
        EXPECT_EQ(attributes, c.attributes) << name;
        EXPECT_EQ(recording.system.child_standard.value()[1], c.child_output) << name;
        EXPECT_EQ(recording.system.child_inherited.contains(FAKE_PARENT_PIPE), false) << name;
        EXPECT_TRUE(recording.system.child_in_job) << name;
    }
}

TEST_F(Launch, TheShowStateBecomesWShowWindow) {
    for (int show : {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED}) {
        recording = Recording{};
        launch_settings.exec_info.nShow = show;
        run_direct();
        EXPECT_EQ(recording.show_window, show);
    }
}

struct MachineCase {
    WORD machine;
    DWORD startup_size;
    DWORD creation_flags;
};

const MachineCase MACHINE_CASES[] = {
    {0, 104, CREATE_NEW_CONSOLE},
    {IMAGE_FILE_MACHINE_I386, 112, CREATE_NEW_CONSOLE | EXTENDED_STARTUPINFO_PRESENT},
    {IMAGE_FILE_MACHINE_AMD64, 112, CREATE_NEW_CONSOLE | EXTENDED_STARTUPINFO_PRESENT},
    {IMAGE_FILE_MACHINE_ARMNT, 112, CREATE_NEW_CONSOLE | EXTENDED_STARTUPINFO_PRESENT},
    {IMAGE_FILE_MACHINE_ARM64, 112, CREATE_NEW_CONSOLE | EXTENDED_STARTUPINFO_PRESENT},
};

TEST_F(Launch, AForcedMachineTravelsInAOneEntryAttributeList) {
    for (const MachineCase &c : MACHINE_CASES) {
        SetUp();
        launch_settings.machine = c.machine;
        run_direct();
        EXPECT_EQ(recording.startup_size, c.startup_size) << c.machine;
        EXPECT_EQ(recording.creation_flags, c.creation_flags) << c.machine;
        if (c.machine == 0) {
            EXPECT_TRUE(recording.attributes.empty());
            continue;
        }
        ASSERT_EQ(recording.attributes.size(), 1U);
        EXPECT_EQ(recording.attributes[0].attribute, PROC_THREAD_ATTRIBUTE_MACHINE_TYPE);
        EXPECT_EQ(recording.attributes[0].size, 2U);
        EXPECT_EQ(recording.attributes[0].value, c.machine);
    }
}

TEST_F(Launch, AForcedMachineKeepsTheOptionsFlags) {
    launch_settings.creation_flags = IDLE_PRIORITY_CLASS;
    launch_settings.machine = IMAGE_FILE_MACHINE_AMD64;
    run_direct();
    EXPECT_EQ(recording.creation_flags, IDLE_PRIORITY_CLASS | EXTENDED_STARTUPINFO_PRESENT);
}

TEST_F(Launch, AFailedStartEndsWithCodeOneAndTheMessage) {
    recording.create_process_result = FALSE;
    recording.create_process_error = ERROR_DIRECTORY;
    EXPECT_EQ(run_direct(), 1U);
    EXPECT_NE(recording.output.find("ShellExecuteEx failed: "), std::string::npos);
}

// After a failed start the working directory is entered: one that cannot
// be is the reason and is named, and a missing one (Windows answers
// ERROR_FILE_NOT_FOUND for its last folder) is a path not found; one that
// can be leaves the start's own error and file.
TEST_F(Launch, AFailedStartInADirectoryThatCannotBeEnteredNamesIt) {
    recording.create_process_result = FALSE;
    recording.create_process_error = ERROR_DIRECTORY;
    launch_settings.exec_info.lpDirectory = u"C:\\missing";
    struct Case {
        DWORD enter_error;
        std::u16string insert;
        std::string reason;
    };
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, u"C:\\missing", "The path C:\\missing cannot be found."},
        {ERROR_ACCESS_DENIED, u"C:\\missing", "Access to C:\\missing is denied."},
        {ERROR_SUCCESS, u"Z:\\bin\\tool", "Z:\\bin\\tool is not a directory."},
    };
    for (const Case &c : cases) {
        recording.output.clear();
        recording.entered_directories.clear();
        recording.enter_directory_error = c.enter_error;
        EXPECT_EQ(run_direct(), 1U);
        EXPECT_EQ(recording.entered_directories, (std::vector<std::u16string>{u"C:\\missing"}));
        EXPECT_EQ(recording.inserts.at(0), c.insert);
        EXPECT_NE(recording.output.find("ShellExecuteEx failed: " + c.reason), std::string::npos)
            << recording.output;
    }
}

// An open that an already running program took: nothing to wait for.
TEST_F(Launch, AWaitWithoutAProcessEndsWithZeroAtOnce) {
    launch_settings.wait = TRUE;
    launch_settings.exec_info.hProcess = nullptr;
    recording.child_exit_code = 7;
    UINT code = 1;
    try {
        wait_or_leave(FAKE_JOB, nullptr);
    } catch (const ProcessExit &exit) {
        code = exit.exit_code;
    }
    EXPECT_EQ(code, 0U);
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"ExitProcess"}));
}

// The job comes first, so that a command that cannot guard its child
// launches nothing. From Windows 10 on the child is created in it through
// the job list; an older build refuses the attribute, and the child is
// created suspended and runs only once the job holds it.
TEST_F(Launch, TheWaitedChildIsCreatedInAKillOnCloseJob) {
    struct Case {
        bool job_list_known;
        DWORD creation_flags;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {true,
         CREATE_NEW_CONSOLE | EXTENDED_STARTUPINFO_PRESENT,
         {"CreateJobObjectA", "SetInformationJobObject", "InitializeProcThreadAttributeList",
          "UpdateProcThreadAttribute", "SetConsoleCtrlHandler", "CreateProcessW",
          "SetConsoleCtrlHandler", "PeekMessageW", "MsgWaitForMultipleObjects",
          "GetExitCodeProcess", "ExitProcess"}},
        {false,
         CREATE_NEW_CONSOLE | CREATE_SUSPENDED,
         {"CreateJobObjectA", "SetInformationJobObject", "InitializeProcThreadAttributeList",
          "UpdateProcThreadAttribute", "SetConsoleCtrlHandler", "CreateProcessW",
          "SetConsoleCtrlHandler", "AssignProcessToJobObject", "ResumeThread", "PeekMessageW",
          "MsgWaitForMultipleObjects", "GetExitCodeProcess", "ExitProcess"}},
    };
    for (const Case &c : cases) {
        SetUp();
        recording.system.job_list_known = c.job_list_known;
        launch_settings.wait = TRUE;
        recording.child_exit_code = 300;
        // The full 32-bit code is passed on, not its low byte.
        EXPECT_EQ(run_direct(), 300U) << c.job_list_known;
        EXPECT_EQ(recording.calls, c.calls) << c.job_list_known;
        EXPECT_EQ(recording.creation_flags, c.creation_flags) << c.job_list_known;
        EXPECT_TRUE(recording.system.child_in_job) << c.job_list_known;
        EXPECT_FALSE(recording.system.child_suspended) << c.job_list_known;
        EXPECT_EQ(recording.waited_handle, FAKE_PROCESS);
        EXPECT_EQ(recording.waited_ms, INFINITE);
        EXPECT_EQ(launch_settings.exec_info.hProcess, FAKE_PROCESS);
        // The suspension and the list are the launch's own.
        EXPECT_EQ(launch_settings.creation_flags & ~EXTENDED_STARTUPINFO_PRESENT,
                  static_cast<DWORD>(CREATE_NEW_CONSOLE));
    }
    EXPECT_EQ(recording.resumed_thread, FAKE_THREAD);
    EXPECT_TRUE(recording.ctrl_c_ignored);
    EXPECT_EQ(recording.job_info_class, JobObjectExtendedLimitInformation);
    EXPECT_EQ(recording.job_info_length, 144U);
    // All 144 bytes are zero but LimitFlags, at offset 16.
    std::array<unsigned char, 144> expected{};
    expected[17] = 0x30;
    EXPECT_EQ(recording.job_limits, expected);
}

// A command ended from outside ends its child with the job, and the
// child's own child runs on. Created in the job, the child is never
// outside it; started suspended on an older build, a command ended before
// the assignment leaves it suspended, a window that only that build has.
TEST_F(Launch, TheJobEndsTheChildWithTheCommandButNotItsOwnChild) {
    struct Case {
        bool job_list_known;
        CommandKill kill;
        Fate child;
        Fate grandchild;
    };
    const Case cases[] = {
        {true, CommandKill::after_start, Fate::ended_with_job, Fate::runs},
        {true, CommandKill::during_wait, Fate::ended_with_job, Fate::runs},
        {false, CommandKill::after_start, Fate::left_suspended, Fate::never_started},
        {false, CommandKill::during_wait, Fate::ended_with_job, Fate::runs},
    };
    for (const Case &c : cases) {
        SetUp();
        recording.system.job_list_known = c.job_list_known;
        recording.system.command_kill = c.kill;
        launch_settings.wait = TRUE;
        launch_settings.exec_info.lpParameters = parameters_block(parameters.c_str());
        std::string name = "case " + std::to_string(&c - cases);
        EXPECT_THROW(launch_direct(), CommandKilled) << name;
        EXPECT_EQ(recording.system.child_fate, c.child) << name;
        EXPECT_EQ(recording.system.grandchild_fate, c.grandchild) << name;
    }
}

// One list holds both entries; a machine that the platform refuses leaves
// the job in it, in the list or at the start.
TEST_F(Launch, AForcedMachineAndTheJobShareOneList) {
    struct Case {
        MachineAttribute support;
        std::vector<DWORD_PTR> attributes;
    };
    const Case cases[] = {
        {MachineAttribute::known,
         {PROC_THREAD_ATTRIBUTE_MACHINE_TYPE, PROC_THREAD_ATTRIBUTE_JOB_LIST}},
        {MachineAttribute::refused_by_list, {PROC_THREAD_ATTRIBUTE_JOB_LIST}},
        {MachineAttribute::refused_at_start, {PROC_THREAD_ATTRIBUTE_JOB_LIST}},
    };
    for (const Case &c : cases) {
        SetUp();
        recording.machine_attribute = c.support;
        recording.image_machine = IMAGE_FILE_MACHINE_AMD64;
        launch_settings.machine = IMAGE_FILE_MACHINE_AMD64;
        launch_settings.wait = TRUE;
        EXPECT_EQ(run_direct(), 0U);
        std::vector<DWORD_PTR> attributes;
        for (const RecordedAttribute &attribute : recording.attributes) {
            attributes.push_back(attribute.attribute);
        }
        EXPECT_EQ(attributes, c.attributes) << "case " << &c - cases;
        EXPECT_EQ(recording.creation_flags, CREATE_NEW_CONSOLE | EXTENDED_STARTUPINFO_PRESENT);
        EXPECT_TRUE(recording.system.child_in_job);
    }
}

// From the suspended start to the wait a Ctrl+C must not end the command,
// which would leave the child suspended; the child must not inherit an
// ignored Ctrl+C.
TEST_F(Launch, AWaitedStartIsMadeWhereCtrlCCannotEndTheCommand) {
    launch_settings.wait = TRUE;
    run_direct();
    EXPECT_EQ(recording.survives_ctrl_c_at_launch, true);
    EXPECT_FALSE(recording.child_inherits_ctrl_c_ignore);
    // Ctrl+Break keeps its effect.
    ASSERT_EQ(recording.ctrl_routines.size(), 1U);
    EXPECT_EQ(recording.ctrl_routines[0](CTRL_BREAK_EVENT), FALSE);
}

TEST_F(Launch, WithoutTheWaitCtrlCKeepsItsEffect) {
    EXPECT_EQ(run_direct(), 0U);
    EXPECT_EQ(recording.survives_ctrl_c_at_launch, false);
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "SetConsoleCtrlHandler"),
              0);
}

TEST_F(Launch, WithoutTheWaitNothingIsSuspended) {
    EXPECT_EQ(run_direct(), 0U);
    EXPECT_EQ(recording.creation_flags, static_cast<DWORD>(CREATE_NEW_CONSOLE));
    EXPECT_EQ(recording.resumed_thread, nullptr);
}

// A job that cannot be set up, or that cannot hold the child, never leaves a
// child running unguarded: the message gives the platform's error.
TEST_F(Launch, AJobThatCannotGuardTheChildIsARefusal) {
    struct Case {
        const char *name;
        void (*fail)(Recording &);
        std::vector<std::string> calls;
    };
    const std::vector<std::string> created{
        "CreateJobObjectA",          "SetInformationJobObject", "InitializeProcThreadAttributeList",
        "UpdateProcThreadAttribute", "SetConsoleCtrlHandler",   "CreateProcessW",
        "SetConsoleCtrlHandler",     "AssignProcessToJobObject"};
    auto then = [&](std::vector<std::string> more) {
        std::vector<std::string> calls = created;
        calls.insert(calls.end(), more.begin(), more.end());
        return calls;
    };
    const Case cases[] = {
        {"no job", [](Recording &r) { r.created_job = nullptr; }, {"CreateJobObjectA"}},
        {"no limits",
         [](Recording &r) { r.set_information_result = FALSE; },
         {"CreateJobObjectA", "SetInformationJobObject"}},
        {"no assignment", [](Recording &r) { r.assign_result = FALSE; },
         then({"TerminateProcess"})},
        {"no resume",
         [](Recording &r) {
             r.resume_result = static_cast<DWORD>(-1);
             r.resume_error = ERROR_TOO_MANY_OPEN_FILES;
         },
         then({"ResumeThread", "TerminateProcess"})},
    };
    for (const Case &c : cases) {
        recording = Recording{};
        // The assignment and the resume are those of an older build.
        recording.system.job_list_known = false;
        recording.job_error = ERROR_TOO_MANY_OPEN_FILES;
        c.fail(recording);
        launch_settings.wait = TRUE;
        EXPECT_EQ(run_direct(), 1U) << c.name;
        std::vector<std::string> calls = recording.calls;
        // Without the pieces of the message.
        calls.erase(std::remove_if(calls.begin(), calls.end(),
                                   [](const std::string &call) {
                                       return call.rfind("Write", 0) == 0 ||
                                              call == "FormatMessageW";
                                   }),
                    calls.end());
        std::vector<std::string> expected = c.calls;
        expected.push_back("ExitProcess");
        EXPECT_EQ(calls, expected) << c.name;
        EXPECT_NE(recording.output.find("ShellExecuteEx failed: Too many files are open"),
                  std::string::npos)
            << c.name << ": " << recording.output;
        if (recording.terminated_process != nullptr) {
            EXPECT_EQ(recording.terminated_process, FAKE_PROCESS) << c.name;
        }
    }
}

} // namespace
