// The decisions that only the Windows build takes, reached here by setting
// interpreter_runs_batch_files: a found batch file starts through the
// interpreter, arguments that a batch file may read otherwise are refused;
// COM comes before the shell; the shell's numbers read as Windows errors; a
// refused attribute list and the inserts of the system text.
#include "launcher/batch_route.h"
#include "launcher/launch.h"
#include "launcher/parameters.h"
#include "messages/messages.h"
#include "platform/posix/windows_extras.h"
#include "tests/double/recording.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using Arguments = std::vector<std::u16string>;

class WindowsDecisions : public ::testing::Test {
  protected:
    void SetUp() override {
        recording = Recording{};
        launch_settings = LaunchSettings{};
        write_default_settings();
        interpreter_runs_batch_files = true;
        setenv("LC_ALL", "en_US.UTF-8", 1);
        setenv("PATHEXT", ".COM;.EXE", 1);
    }

    void TearDown() override {
        interpreter_runs_batch_files = false;
        unsetenv("PATHEXT");
    }

    // The launch of `file` with the arguments, as the main sequence starts
    // it after the search; returns the exit code.
    UINT run_launch(const char16_t *file, bool found, Arguments arguments) {
        arguments_ = std::move(arguments);
        vector_.clear();
        for (std::u16string &argument : arguments_) {
            vector_.push_back(argument.data());
        }
        vector_.push_back(nullptr);
        launch_settings.exec_info.lpFile = file;
        build_parameters(vector_.data());
        try {
            launch_target(vector_.data(), found);
        } catch (const ProcessExit &exit) {
            return exit.exit_code;
        }
    }

    static long count(const char *service) {
        return std::count(recording.calls.begin(), recording.calls.end(), service);
    }

    // What the command prints for `error` and `file`.
    static std::string report_of(DWORD error, const char16_t *file) {
        Recording saved = recording;
        recording = Recording{};
        try {
            fatal_string_error(error, file);
        } catch (const ProcessExit &) {
        }
        std::string output = recording.output;
        recording = saved;
        return output;
    }

  private:
    Arguments arguments_;
    std::vector<WCHAR *> vector_;
};

TEST_F(WindowsDecisions, AFoundBatchFileStartsThroughTheInterpreter) {
    launch_settings.title = const_cast<LPWSTR>(u"My title");
    EXPECT_EQ(run_launch(u"Z:\\my bin\\run.bat", true, {u"a b", u"\"&calc.exe", u"%PATH%", u"!x!"}),
              0U);
    // Decided before the route: the platform's test is never asked.
    EXPECT_EQ(count("GetBinaryTypeW"), 0);
    EXPECT_EQ(count("ShellExecuteExW"), 0);
    EXPECT_EQ(recording.application_name, u"C:\\Windows\\system32\\cmd.exe");
    EXPECT_EQ(recording.command_line,
              u"\"C:\\Windows\\system32\\cmd.exe\" /e:ON /v:OFF /d /c \"\"Z:\\my bin\\run.bat\" "
              u"\"a b\" \"\"\"&calc.exe\" \"%%cd:~,%PATH%%cd:~,%\" \"!x!\"\"");
    EXPECT_EQ(recording.title, u"My title");
}

TEST_F(WindowsDecisions, ArgumentsABatchFileMayReadOtherwiseAreRefused) {
    struct Case {
        const char16_t *file;
        bool found;
        const char16_t *class_name;
        Arguments arguments;
        DWORD refusal; // ERROR_SUCCESS: opened by the shell
    };
    const Case cases[] = {
        {u"Z:\\100%\\run.bat", true, nullptr, {u"a"}, ERROR_INVALID_NAME},
        {u"Z:\\bin\\run.cmd", true, nullptr, {u"a\nb"}, ERROR_BAD_ARGUMENTS},
        // The shell resolves a name the search missed, maybe to a batch file.
        {u"run", false, nullptr, {u"a", u"x&calc.exe"}, ERROR_BAD_ARGUMENTS},
        {u"run", false, nullptr, {u"a b", u""}, ERROR_SUCCESS},
        {u"Z:\\links\\run.lnk", true, nullptr, {u"!x!"}, ERROR_BAD_ARGUMENTS},
        {u"Z:\\doc\\x.txt", true, u"batfile", {u"%x%"}, ERROR_BAD_ARGUMENTS},
        {u"Z:\\doc\\x.txt", true, u"txtfile", {u"a&b"}, ERROR_SUCCESS},
        {u"Z:\\doc\\x.txt", true, nullptr, {u"a&b", u"\"q\""}, ERROR_SUCCESS},
    };
    for (const Case &c : cases) {
        SetUp();
        if (c.class_name != nullptr) {
            launch_settings.exec_info.fMask |= SEE_MASK_CLASSNAME;
            launch_settings.exec_info.lpClass = c.class_name;
        }
        UINT code = run_launch(c.file, c.found, c.arguments);
        EXPECT_EQ(count("CreateProcessW"), 0) << "case " << &c - cases;
        if (c.refusal == ERROR_SUCCESS) {
            EXPECT_EQ(code, 0U) << "case " << &c - cases;
            ASSERT_EQ(recording.shell_files, std::vector<std::u16string>{c.file});
            EXPECT_EQ(recording.shell_parameters[0], launch_settings.exec_info.lpParameters);
        } else {
            EXPECT_EQ(code, 1U) << "case " << &c - cases;
            EXPECT_EQ(count("GetBinaryTypeW"), 0) << "case " << &c - cases;
            EXPECT_EQ(count("ShellExecuteExW"), 0) << "case " << &c - cases;
            EXPECT_EQ(recording.output, report_of(c.refusal, c.file)) << "case " << &c - cases;
        }
    }
}

// The retry hands the shell names that nothing has looked at.
TEST_F(WindowsDecisions, ARetryCandidateThatIsABatchFileGetsOnlyPlainArguments) {
    setenv("PATHEXT", ".COM;.BAT", 1);
    recording.shell_result = FALSE;
    recording.shell_number = SE_ERR_FNF;
    EXPECT_EQ(run_launch(u"Z:\\bin\\x", true, {u"a&b"}), 1U);
    EXPECT_EQ(recording.shell_files,
              (std::vector<std::u16string>{u"Z:\\bin\\x", u"Z:\\bin\\x.COM"}));
    EXPECT_EQ(recording.output, report_of(ERROR_BAD_ARGUMENTS, u"Z:\\bin\\x.BAT"));
}

// Without the build's choice a batch file is a document like any other.
TEST_F(WindowsDecisions, WhereTheShellRunsNoBatchFilesTheyAreOpenedAsGiven) {
    interpreter_runs_batch_files = false;
    EXPECT_EQ(run_launch(u"Z:\\bin\\run.bat", true, {u"a&b"}), 0U);
    EXPECT_EQ(recording.shell_files, std::vector<std::u16string>{u"Z:\\bin\\run.bat"});
    EXPECT_EQ(recording.shell_parameters, std::vector<std::u16string>{u"a&b"});
}

// ShellExecuteExW looks a bare name up in the working directory first, and
// nothing turns that off. With NoDefaultCurrentDirectoryInExePath set the
// command hands it no bare name that the working directory holds, as given
// or with a PATHEXT suffix; it fails as not found instead.
TEST_F(WindowsDecisions, WithTheOptOutTheShellGetsNoBareNameFromTheWorkingDirectory) {
    std::string folder = make_temp_dir();
    write_file(folder + "/tool.EXE", "MZ");
    write_file(folder + "/notes", "text\n");
    std::string windows_folder = windows_form(folder);
    std::u16string directory(windows_folder.begin(), windows_folder.end());
    struct Case {
        bool opt_out;
        const char16_t *file;
        bool opened;
    };
    const Case cases[] = {
        {true, u"tool", false}, {true, u"notes", false}, {true, u"elsewhere", true},
        {false, u"tool", true}, {false, u"notes", true},
    };
    for (const Case &c : cases) {
        SetUp();
        if (c.opt_out) {
            setenv("NoDefaultCurrentDirectoryInExePath", "", 1);
        }
        launch_settings.exec_info.lpDirectory = directory.c_str();
        UINT code = run_launch(c.file, false, {});
        unsetenv("NoDefaultCurrentDirectoryInExePath");
        std::string name = utf8_of(c.file) + (c.opt_out ? " with" : " without");
        EXPECT_EQ(code, c.opened ? 0U : 1U) << name;
        EXPECT_EQ(count("ShellExecuteExW"), c.opened ? 1 : 0) << name;
        if (!c.opened) {
            EXPECT_EQ(recording.output, report_of(ERROR_FILE_NOT_FOUND, c.file)) << name;
        }
    }
    std::filesystem::remove_all(folder);
}

TEST_F(WindowsDecisions, COMIsReadyBeforeTheShellOpens) {
    run_launch(u"Z:\\doc\\x.txt", true, {});
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"GetBinaryTypeW", "CoInitializeEx",
                                                         "ShellExecuteExW", "ExitProcess"}));
    EXPECT_EQ(recording.co_init_flags, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
}

TEST_F(WindowsDecisions, TheShellsNumbersReadAsTheWindowsErrorsThatDescribeThem) {
    struct Case {
        DWORD shell_number;
        DWORD error;
    };
    const Case cases[] = {
        {SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},  {SE_ERR_ASSOCINCOMPLETE, ERROR_NO_ASSOCIATION},
        {SE_ERR_DDEBUSY, ERROR_DDE_FAIL},        {SE_ERR_DLLNOTFOUND, ERROR_DLL_NOT_FOUND},
        {SE_ERR_SHARE, ERROR_SHARING_VIOLATION}, {SE_ERR_OOM, ERROR_OUTOFMEMORY},
        {SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
    };
    for (const Case &c : cases) {
        SetUp();
        recording.shell_result = FALSE;
        recording.shell_number = c.shell_number;
        EXPECT_EQ(run_launch(u"Z:\\doc\\x.odd", true, {}), 1U);
        // The plain name and both suffixes were tried.
        EXPECT_EQ(count("ShellExecuteExW"), 3) << c.shell_number;
        EXPECT_EQ(recording.output, report_of(c.error, u"Z:\\doc\\x.odd")) << c.shell_number;
    }
}

TEST_F(WindowsDecisions, AMachineThePlatformRefusesStartsNothing) {
    launch_settings.exec_info.lpFile = u"Z:\\bin\\tool";
    launch_settings.exec_info.lpParameters = parameters_block(u"");
    launch_settings.machine = IMAGE_FILE_MACHINE_ARM64;
    recording.update_attribute_result = FALSE;
    UINT code = 0;
    try {
        launch_direct();
    } catch (const ProcessExit &exit) {
        code = exit.exit_code;
    }
    EXPECT_EQ(code, 1U);
    EXPECT_EQ(count("CreateProcessW"), 0);
    EXPECT_EQ(recording.output, report_of(ERROR_NOT_SUPPORTED, u"Z:\\bin\\tool"));
}

// A system text may name inserts up to %99: every one can be read, the
// first is the file and the others are empty.
TEST_F(WindowsDecisions, TheSystemTextHasAnInsertForEveryNumberItMayName) {
    try {
        fatal_error(ERROR_FILE_NOT_FOUND, u"x.txt");
    } catch (const ProcessExit &) {
    }
    ASSERT_EQ(recording.inserts.size(), 99U);
    EXPECT_EQ(recording.inserts[0], u"x.txt");
    EXPECT_TRUE(std::all_of(recording.inserts.begin() + 1, recording.inserts.end(),
                            [](const std::u16string &insert) { return insert.empty(); }));
}

} // namespace
