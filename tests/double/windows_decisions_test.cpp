// The decisions that only the Windows build takes, reached here through
// the double's answer that the shell hands batch files to the interpreter:
// a found batch file starts through the interpreter, arguments that a
// batch file may read otherwise are refused; COM comes before the shell;
// the shell's numbers read as Windows errors; a refused attribute list and
// the inserts of the system text.
#include "launcher/direct_route.h"
#include "launcher/launch.h"
#include "launcher/options.h"
#include "launcher/parameters.h"
#include "launcher/search.h"
#include "messages/messages.h"
#include "platform/command_line.h"
#include "platform/linux/runtime/windows_extras.h"
#include "tests/double/recording.h"
#include "tests/double/report.h"
#include "tests/support/run.h"
#include "tests/support/scratch_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using Arguments = std::vector<std::u16string>;

class WindowsDecisions : public ::testing::Test {
  protected:
    void SetUp() override {
        recording = Recording{};
        launch_settings = LaunchSettings{};
        write_default_settings();
        recording.interpreter_runs_batch_files = true;
        setenv("LC_ALL", "en_US.UTF-8", 1);
        unsetenv("LANGUAGE");
        setenv("PATHEXT", ".COM;.EXE", 1);
    }

    void TearDown() override {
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
        build_parameters(vector_.data(), nullptr);
        try {
            launch_target(vector_.data(), found);
        } catch (const ProcessExit &exit) {
            return exit.exit_code;
        }
    }

    static long count(const char *service) {
        return std::count(recording.calls.begin(), recording.calls.end(), service);
    }

    // The main sequence for `line`, the command line as GetCommandLineW
    // gives it, which the Windows entry splits into wmain's arguments:
    // the options, the parameters and the launch, with `file` for what the
    // search resolved the target to. The arguments after the target go to
    // `after`; returns the exit code.
    UINT run_line(const char16_t *line, const char16_t *file, bool found,
                  Arguments *after = nullptr) {
        recording.command_line_text = line;
        arguments_ = split_command_line(line);
        vector_.clear();
        for (std::u16string &argument : arguments_) {
            vector_.push_back(argument.data());
        }
        vector_.push_back(nullptr);
        ParseResults results =
            parse_command_line(static_cast<int>(arguments_.size()), vector_.data());
        WCHAR *const *parameters = vector_.data() + results.first_parameter;
        if (after != nullptr) {
            after->assign(arguments_.begin() + results.first_parameter, arguments_.end());
        }
        launch_settings.exec_info.lpFile = file;
        build_parameters(parameters, typed_arguments(results.first_parameter));
        try {
            launch_target(parameters, found);
        } catch (const ProcessExit &exit) {
            return exit.exit_code;
        }
    }

  private:
    Arguments arguments_;
    std::vector<WCHAR *> vector_;
};

// A program reads its own command line, and not every one splits it by the
// runtime's rules (cmd, msiexec, explorer, find): each gets after its name
// the text that the user wrote after the target, as if started directly,
// and a program that splits by those rules reads the arguments that the
// command read, as before.
TEST_F(WindowsDecisions, TheChildGetsTheCommandLineAsTheUserWroteIt) {
    const char16_t *cmd = u"C:\\Windows\\system32\\cmd.exe";
    const char16_t *app = u"C:\\Tools\\app.exe";
    struct Case {
        const char16_t *line;
        const char16_t *file;
        std::u16string child;
    };
    const Case cases[] = {
        {u"tovik.exe cmd /c \"\"C:\\Program Files\\App\\app.exe\" \"arg 1\"\"", cmd,
         u"\"C:\\Windows\\system32\\cmd.exe\" /c \"\"C:\\Program Files\\App\\app.exe\" "
         u"\"arg 1\"\""},
        {u"tovik.exe msiexec /i x.msi INSTALLDIR=\"C:\\Program Files\\X\"",
         u"C:\\Windows\\system32\\msiexec.exe",
         u"\"C:\\Windows\\system32\\msiexec.exe\" /i x.msi INSTALLDIR=\"C:\\Program Files\\X\""},
        {u"tovik.exe cmd /c echo \"a\"b", cmd,
         u"\"C:\\Windows\\system32\\cmd.exe\" /c echo \"a\"b"},
        {u"tovik.exe explorer /select,\"C:\\a b\\c.txt\"", u"C:\\Windows\\explorer.exe",
         u"\"C:\\Windows\\explorer.exe\" /select,\"C:\\a b\\c.txt\""},
        {u"tovik.exe find \"x\" file.txt", u"C:\\Windows\\system32\\find.exe",
         u"\"C:\\Windows\\system32\\find.exe\" \"x\" file.txt"},
        // Read by the runtime's rules, the same arguments either way.
        {u"tovik.exe /min app a \"b c\" \"\"", app, u"\"C:\\Tools\\app.exe\" a \"b c\" \"\""},
        {u"tovik.exe app  a\\\\\"b c\"  x ", app, u"\"C:\\Tools\\app.exe\" a\\\\\"b c\"  x "},
        {u"tovik.exe /d \"C:\\work dir\" app \"x\"\"y\" e\"\"f", app,
         u"\"C:\\Tools\\app.exe\" \"x\"\"y\" e\"\"f"},
        {u"\"C:\\my tools\\tovik.exe\" \"\\\"Build\\\"\" app \"a b\"", app,
         u"\"C:\\Tools\\app.exe\" \"a b\""},
        {u"tovik.exe app", app, u"\"C:\\Tools\\app.exe\" "},
    };
    for (const Case &c : cases) {
        SetUp();
        recording.files[c.file] = FakeFile{FILE_ATTRIBUTE_NORMAL, 0, true};
        Arguments after;
        std::string name = "case " + std::to_string(&c - cases);
        EXPECT_EQ(run_line(c.line, c.file, true, &after), 0U) << name;
        EXPECT_EQ(recording.command_line, c.child) << name;
        Arguments read = split_command_line(recording.command_line);
        EXPECT_EQ(Arguments(read.begin() + 1, read.end()), after) << name;
    }
}

// The shell's open hands on the typed text too, but where a decision
// checked the arguments one by one (a batch file that was found, one that
// the shell may start), the text handed on is the one those arguments
// make, never text that no check has seen.
TEST_F(WindowsDecisions, WhatADecisionCheckedIsWhatGoes) {
    const Recording::RegistryValue EDGE{REG_SZ, u"C:\\Edge\\msedge.exe"};
    struct Case {
        const char16_t *line;
        const char16_t *file;
        bool found;
        std::vector<std::u16string> shell_parameters;
    };
    const Case cases[] = {
        {u"tovik.exe C:\\doc\\x.txt \"a\"b", u"C:\\doc\\x.txt", true, {u"\"a\"b"}},
        {u"tovik.exe msedge \"https://x/?a=1&b=2\"", u"msedge", false, {u"\"https://x/?a=1&b=2\""}},
        // The shell resolves the name, maybe to a batch file.
        {u"tovik.exe run a\"\"b  \"c d\"", u"run", false, {u"ab \"c d\""}},
        {u"tovik.exe C:\\links\\x.lnk \"a\"b", u"C:\\links\\x.lnk", true, {u"ab"}},
        // The retry: a candidate that is a batch file, and every one after.
        {u"tovik.exe C:\\bin\\x \"a\"b", u"C:\\bin\\x", true, {u"\"a\"b", u"\"a\"b", u"ab", u"ab"}},
    };
    for (const Case &c : cases) {
        SetUp();
        setenv("PATHEXT", ".COM;.BAT;.EXE", 1);
        recording.machine_keys[app_paths_key(u"msedge.exe")] = EDGE;
        recording.shell_result = c.shell_parameters.size() == 1;
        recording.shell_number = SE_ERR_FNF;
        std::string name = "case " + std::to_string(&c - cases);
        run_line(c.line, c.file, c.found);
        EXPECT_EQ(recording.shell_parameters, c.shell_parameters) << name;
    }
}

// /b asks for the command's console on the shell route too
// (SEE_MASK_NO_CONSOLE, SHELLEXECUTEINFOW), so that an interpreter that the
// shell starts for a script runs in it rather than in a new console window.
TEST_F(WindowsDecisions, UnderBTheShellUsesTheCommandsConsole) {
    const std::pair<const char16_t *, bool> cases[] = {
        {u"tovik.exe /b /wait C:\\work\\build.py x", true},
        {u"tovik.exe /wait C:\\work\\build.py x", false},
        {u"tovik.exe /exec C:\\work\\build.py x", true},
    };
    for (const auto &[line, shared] : cases) {
        SetUp();
        recording.shell_process = FAKE_PROCESS;
        EXPECT_EQ(run_line(line, u"C:\\work\\build.py", true), 0U) << utf8_of(line);
        ASSERT_EQ(recording.shell_masks.size(), 1U) << utf8_of(line);
        EXPECT_EQ((recording.shell_masks[0] & SEE_MASK_NO_CONSOLE) != 0, shared) << utf8_of(line);
    }
}

// A found batch file reads its arguments as the interpreter's line gives
// them, made from the split arguments: the typed text changes nothing.
TEST_F(WindowsDecisions, AFoundBatchFileGetsTheArgumentsThatTheCommandRead) {
    run_line(u"tovik.exe C:\\bin\\run.bat ab", u"C:\\bin\\run.bat", true);
    std::u16string from_plain = recording.command_line;
    SetUp();
    run_line(u"tovik.exe C:\\bin\\run.bat \"a\"b", u"C:\\bin\\run.bat", true);
    EXPECT_EQ(recording.command_line, from_plain);
    EXPECT_EQ(count("CreateProcessW"), 1);
}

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

// The interpreter reads at most 8,191 characters of its command line, and
// each '%' takes 8 there: a longer line is refused before anything starts.
TEST_F(WindowsDecisions, TheBatchRouteStaysWithinTheInterpretersLimit) {
    const std::u16string prefix =
        u"\"C:\\Windows\\system32\\cmd.exe\" /e:ON /v:OFF /d /c \"\"Z:\\bin\\run.bat\" ";
    // The argument that fills the line with the closing quote.
    const std::size_t fill = 8191 - prefix.size() - 1;
    struct Case {
        std::u16string argument;
        bool started;
    };
    const Case cases[] = {
        {std::u16string(fill, u'x'), true},
        {std::u16string(fill + 1, u'x'), false},
        {std::u16string(1100, u'x'), true},
        {std::u16string(1100, u'%'), false},
    };
    for (const Case &c : cases) {
        SetUp();
        UINT code = run_launch(u"Z:\\bin\\run.bat", true, {c.argument});
        std::string name = "case " + std::to_string(&c - cases);
        EXPECT_FALSE(recording.system.interpreter_line_too_long) << name;
        EXPECT_EQ(code, c.started ? 0U : 1U) << name;
        EXPECT_EQ(count("CreateProcessW"), c.started ? 1 : 0) << name;
        if (c.started) {
            EXPECT_LE(recording.command_line.size(), 8191U) << name;
        } else {
            EXPECT_EQ(recording.output, report_of(ERROR_BAD_LENGTH, u"Z:\\bin\\run.bat")) << name;
        }
    }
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

// A name the search missed that the shell runs through App Paths: the
// arguments are restricted only when the registered program is a batch
// file, the interpreter, a shortcut, or cannot be known.
TEST_F(WindowsDecisions, ARegisteredApplicationKeepsItsArguments) {
    const Recording::RegistryValue EDGE{
        REG_SZ, u"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe"};
    struct Case {
        const char16_t *name;
        std::vector<std::pair<bool, std::pair<std::u16string, Recording::RegistryValue>>> keys;
        const char16_t *file_first; // a file the shell finds before App Paths
        bool kept;
    };
    auto user = [](std::u16string key, Recording::RegistryValue value) {
        return std::make_pair(true, std::make_pair(app_paths_key(key), value));
    };
    auto machine = [](std::u16string key, Recording::RegistryValue value) {
        return std::make_pair(false, std::make_pair(app_paths_key(key), value));
    };
    const Case cases[] = {
        {u"msedge", {machine(u"msedge.exe", EDGE)}, nullptr, true},
        {u"MSEdge.EXE", {machine(u"msedge.exe", EDGE)}, nullptr, true},
        {u"chrome",
         {user(u"chrome.exe",
               {REG_EXPAND_SZ, u"\"%ProgramFiles%\\Google\\Chrome\\Application\\chrome.exe\""})},
         nullptr,
         true},
        {u"winword",
         {machine(u"WINWORD.EXE", {REG_SZ, u"C:\\Office\\WINWORD.EXE"})},
         nullptr,
         true},
        // The current user's registration comes first.
        {u"app",
         {user(u"app.exe", {REG_SZ, u"C:\\x\\app.bat"}),
          machine(u"app.exe", {REG_SZ, u"C:\\x\\app.exe"})},
         nullptr,
         false},
        {u"tool", {machine(u"tool.exe", {REG_SZ, u"C:\\tools\\tool.CMD. "})}, nullptr, false},
        {u"shell",
         {machine(u"shell.exe", {REG_SZ, u"C:\\Windows\\system32\\cmd.exe"})},
         nullptr,
         false},
        {u"bare", {machine(u"bare.exe", {REG_SZ, u"C:\\Windows\\System32\\CMD"})}, nullptr, false},
        // A name with .exe is looked up as given only.
        {u"twice.exe", {machine(u"twice.exe.exe", {REG_SZ, u"C:\\x\\twice.exe"})}, nullptr, false},
        {u"link", {machine(u"link.exe", {REG_SZ, u"C:\\x\\link.lnk"})}, nullptr, false},
        {u"vague", {machine(u"vague.exe", {REG_EXPAND_SZ, u"C:\\x\\%APP%"})}, nullptr, false},
        // Read whole, however long.
        {u"long",
         {machine(u"long.exe", {REG_SZ, std::u16string(2000, u'x') + u".exe"})},
         nullptr,
         true},
        {u"msedge", {machine(u"msedge.exe", EDGE)}, u"C:\\Windows\\msedge.lnk", false},
        {u"msedge", {machine(u"msedge.exe", EDGE)}, u"C:\\Windows\\system32\\msedge.bat", false},
        {u"unregistered", {machine(u"msedge.exe", EDGE)}, nullptr, false},
    };
    for (const Case &c : cases) {
        SetUp();
        for (const auto &[for_user, key] : c.keys) {
            (for_user ? recording.current_user_keys : recording.machine_keys).insert(key);
        }
        if (c.file_first != nullptr) {
            recording.files[c.file_first] = FakeFile{FILE_ATTRIBUTE_NORMAL, 0, false};
        }
        std::string name = "case " + std::to_string(&c - cases);
        UINT code =
            run_launch(c.name, false, {u"https://example.com/?a=1&b=2", u"Smith & Co.docx"});
        if (c.kept) {
            EXPECT_EQ(code, 0U) << name;
            ASSERT_EQ(recording.shell_files, std::vector<std::u16string>{c.name}) << name;
            EXPECT_EQ(recording.shell_parameters[0],
                      u"https://example.com/?a=1&b=2 \"Smith & Co.docx\"")
                << name;
        } else {
            EXPECT_EQ(code, 1U) << name;
            EXPECT_EQ(count("ShellExecuteExW"), 0) << name;
            EXPECT_EQ(recording.output, report_of(ERROR_BAD_ARGUMENTS, c.name)) << name;
        }
    }
}

// The retry hands the shell names that nothing has looked at.
TEST_F(WindowsDecisions, ARetryCandidateThatIsABatchFileGetsOnlyPlainArguments) {
    // Empty entries name no candidate: the plain name is not opened again.
    setenv("PATHEXT", ";.COM;;.BAT", 1);
    recording.shell_result = FALSE;
    recording.shell_number = SE_ERR_FNF;
    EXPECT_EQ(run_launch(u"Z:\\bin\\x", true, {u"a&b"}), 1U);
    EXPECT_EQ(recording.shell_files,
              (std::vector<std::u16string>{u"Z:\\bin\\x", u"Z:\\bin\\x.COM"}));
    EXPECT_EQ(recording.output, report_of(ERROR_BAD_ARGUMENTS, u"Z:\\bin\\x.BAT"));
}

// Without the build's choice a batch file is a document like any other.
TEST_F(WindowsDecisions, WhereTheShellRunsNoBatchFilesTheyAreOpenedAsGiven) {
    recording.interpreter_runs_batch_files = false;
    EXPECT_EQ(run_launch(u"Z:\\bin\\run.bat", true, {u"a&b"}), 0U);
    EXPECT_EQ(recording.shell_files, std::vector<std::u16string>{u"Z:\\bin\\run.bat"});
    EXPECT_EQ(recording.shell_parameters, std::vector<std::u16string>{u"a&b"});
}

// The shell looks a bare name up in its working directory first, whatever
// NoDefaultCurrentDirectoryInExePath says, and that opt-out is about
// programs: with it the command hands the shell no bare name for which a
// working folder (the /d folder or the command's own) holds a program,
// and fails as not found instead; a document of that name still opens
// from there.
TEST_F(WindowsDecisions, WithTheOptOutNoProgramComesFromAWorkingFolder) {
    ScratchTree given = make_scratch_tree();
    ScratchTree own = make_scratch_tree();
    for (const char *file :
         {"tool.EXE", "notes", "report.pdf", "setup.exe", "link.lnk", "twin", "twin.cmd"}) {
        make_path(given.root, file);
    }
    make_path(own.root, "mine.bat");
    ScopedDirectory in_own(own.root);
    struct Case {
        bool opt_out;
        const char16_t *file;
        bool opened;
    };
    const Case cases[] = {
        {true, u"tool", false},       {true, u"setup.exe", false}, {true, u"link", false},
        {true, u"twin", false},       {true, u"mine", false},      {true, u"notes", true},
        {true, u"report.pdf", true},  {true, u"elsewhere", true},  {false, u"tool", true},
        {false, u"report.pdf", true}, {false, u"mine", true},
    };
    for (const Case &c : cases) {
        SetUp();
        std::optional<ScopedVariable> opt_out;
        if (c.opt_out) {
            opt_out.emplace("NoDefaultCurrentDirectoryInExePath", "");
        }
        launch_settings.exec_info.lpDirectory = given.windows.c_str();
        UINT code = run_launch(c.file, false, {});
        std::string name = utf8_of(c.file) + (c.opt_out ? " with" : " without");
        EXPECT_EQ(code, c.opened ? 0U : 1U) << name;
        EXPECT_EQ(count("ShellExecuteExW"), c.opened ? 1 : 0) << name;
        if (!c.opened) {
            EXPECT_EQ(recording.output, report_of(ERROR_FILE_NOT_FOUND, c.file)) << name;
        }
    }
}

// What the shell finds before App Paths, wherever it looks for it: with
// /d C:\dir and a planted C:\dir\msedge.bat, tovik /d C:\dir msedge
// "x&calc.exe" must not hand that batch file its argument, whichever
// folder the shell takes for its working directory; a shortcut in a PATH
// folder, which PATHEXT does not list, is found first as well.
TEST_F(WindowsDecisions, TheShellGetsOnlyPlainArgumentsForAFileItFindsBeforeAppPaths) {
    ScratchTree own = make_scratch_tree();
    ScratchTree path = make_scratch_tree();
    make_path(own.root, "code.cmd");
    make_path(path.root, "msedge.lnk");
    ScopedDirectory in_own(own.root);
    ScopedVariable path_variable("PATH", path.root);
    struct Case {
        const char16_t *name;
        const char16_t *planted; // a fake file, or null
        bool kept;
    };
    const Case cases[] = {
        {u"msedge", u"C:\\dir\\msedge.bat", false},
        {u"edge", u"C:\\dir\\edge.cmd", false},
        // The command's own folder.
        {u"code", nullptr, false},
        // A PATH folder.
        {u"msedge", nullptr, false},
        {u"edge", nullptr, true},
        {u"edge", u"C:\\elsewhere\\edge.bat", true},
    };
    // The opt-out keeps the command's own folder out of the search, never
    // out of where the shell looks.
    for (bool opt_out : {false, true}) {
        for (ShellWorkingDirectory reading :
             {ShellWorkingDirectory::the_opens, ShellWorkingDirectory::the_commands}) {
            for (const Case &c : cases) {
                SetUp();
                std::optional<ScopedVariable> opted_out;
                if (opt_out) {
                    opted_out.emplace("NoDefaultCurrentDirectoryInExePath", "");
                }
                recording.system.shell_working_directory = reading;
                for (const char16_t *key : {u"msedge.exe", u"edge.exe", u"code.exe"}) {
                    recording.machine_keys[app_paths_key(key)] = {REG_SZ, u"C:\\Edge\\msedge.exe"};
                }
                if (c.planted != nullptr) {
                    recording.files[c.planted] = FakeFile{FILE_ATTRIBUTE_NORMAL, 0, false};
                }
                launch_settings.exec_info.lpDirectory = u"C:\\dir";
                std::string name = "case " + std::to_string(&c - cases) +
                                   (reading == ShellWorkingDirectory::the_opens ? " /d" : " own") +
                                   (opt_out ? " opted out" : "");
                UINT code = run_launch(c.name, false, {u"x&calc.exe"});
                EXPECT_EQ(code, c.kept ? 0U : 1U) << name;
                if (count("ShellExecuteExW") != 0) {
                    // What the shell ran got the arguments as given.
                    EXPECT_EQ(recording.system.shell_ran, u"C:\\Edge\\msedge.exe") << name;
                } else {
                    EXPECT_EQ(recording.output, report_of(ERROR_BAD_ARGUMENTS, c.name)) << name;
                }
            }
        }
    }
}

// Windows 10 and 11 with long paths enabled take paths past MAX_PATH from
// a program that declares itself aware of them: a program in a folder of
// 300 characters is found, and the folders where the shell looks first are
// read whole, however long, rather than taken for unknown.
TEST_F(WindowsDecisions, PathsLongerThanMaxPathAreFoundAndRead) {
    const std::u16string deep =
        u"C:\\" + std::u16string(150, u'd') + u"\\" + std::u16string(150, u'e');
    recording.files[deep + u"\\tool.EXE"] = FakeFile{FILE_ATTRIBUTE_NORMAL, 0, true};
    LPWSTR found = nullptr;
    ASSERT_EQ(search_path((deep + u"\\tool").c_str(), &found), TRUE);
    EXPECT_EQ(std::u16string(found), deep + u"\\tool.EXE");
    std::free(found);
    struct Case {
        const char16_t *planted; // in the Windows folder, or null
        bool kept;
    };
    const Case cases[] = {{nullptr, true}, {u"\\msedge.bat", false}};
    for (const Case &c : cases) {
        SetUp();
        recording.system.windows_folder = deep;
        recording.machine_keys[app_paths_key(u"msedge.exe")] = {REG_SZ, u"C:\\Edge\\msedge.exe"};
        if (c.planted != nullptr) {
            recording.files[deep + c.planted] = FakeFile{FILE_ATTRIBUTE_NORMAL, 0, false};
        }
        EXPECT_EQ(run_launch(u"msedge", false, {u"a&b"}), c.kept ? 0U : 1U) << c.kept;
        EXPECT_EQ(count("ShellExecuteExW"), c.kept ? 1 : 0) << c.kept;
    }
}

TEST_F(WindowsDecisions, COMIsReadyBeforeTheShellOpens) {
    run_launch(u"Z:\\doc\\x.txt", true, {});
    EXPECT_EQ(recording.calls,
              (std::vector<std::string>{"GetBinaryTypeW", "FindFirstFileW", "CoInitializeEx",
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

// An app execution alias: a reparse point with the tag that lets
// CreateProcessW start the package's program, whose image header cannot be
// read. Only that tag decides; a link to a document, and a file without a
// reparse point, whatever its undefined dwReserved0 holds, keep the shell.
TEST_F(WindowsDecisions, AnAppExecutionAliasTakesTheDirectRoute) {
    const char16_t *alias = u"C:\\Users\\u\\AppData\\Local\\Microsoft\\WindowsApps\\winget.exe";
    struct Case {
        DWORD attributes;
        DWORD reparse_tag;
        bool direct;
    };
    constexpr DWORD IO_REPARSE_TAG_SYMLINK = 0xA000000C;
    constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
    const Case cases[] = {
        {FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_APPEXECLINK, true},
        {FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_SYMLINK, false},
        {FILE_ATTRIBUTE_ARCHIVE, 0, false},
    };
    for (const Case &c : cases) {
        SetUp();
        recording.files[alias] = FakeFile{c.attributes, c.reparse_tag, false};
        launch_settings.title = const_cast<LPWSTR>(u"My title");
        launch_settings.creation_flags |= HIGH_PRIORITY_CLASS;
        EXPECT_EQ(run_launch(alias, true, {u"install", u"a&b"}), 0U) << c.reparse_tag;
        EXPECT_EQ(count("CreateProcessW"), c.direct ? 1 : 0) << c.reparse_tag;
        EXPECT_EQ(count("ShellExecuteExW"), c.direct ? 0 : 1) << c.reparse_tag;
        if (c.direct) {
            EXPECT_EQ(recording.application_name, alias);
            EXPECT_EQ(recording.command_line, std::u16string(u"\"") + alias + u"\" install a&b");
            EXPECT_EQ(recording.title, u"My title");
            EXPECT_EQ(recording.creation_flags, CREATE_NEW_CONSOLE | HIGH_PRIORITY_CLASS);
        }
    }
}

// A name the search missed is the shell's to resolve, even where a file of
// that name is an alias.
TEST_F(WindowsDecisions, ANameTheSearchMissedIsNeverTakenForAnAlias) {
    recording.files[u"C:\\x"] =
        FakeFile{FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_APPEXECLINK, false};
    EXPECT_EQ(run_launch(u"C:\\x", false, {}), 0U);
    EXPECT_EQ(count("CreateProcessW"), 0);
    EXPECT_EQ(count("FindFirstFileW"), 0);
}

// Before Windows 11 the machine attribute is refused. An image whose own
// header names the machine asked for starts without it; any other gets the
// refusal's own error, and nothing starts as another machine.
TEST_F(WindowsDecisions, AMachineThePlatformRefusesIsKeptByTheImagesOwnHeader) {
    struct Case {
        MachineAttribute support;
        WORD image_machine;
        WORD asked;
        bool started;
    };
    const Case cases[] = {
        {MachineAttribute::refused_by_list, IMAGE_FILE_MACHINE_AMD64, IMAGE_FILE_MACHINE_AMD64,
         true},
        {MachineAttribute::refused_at_start, IMAGE_FILE_MACHINE_I386, IMAGE_FILE_MACHINE_I386,
         true},
        {MachineAttribute::refused_by_list, IMAGE_FILE_MACHINE_AMD64, IMAGE_FILE_MACHINE_ARM64,
         false},
        {MachineAttribute::refused_at_start, IMAGE_FILE_MACHINE_AMD64, IMAGE_FILE_MACHINE_I386,
         false},
        {MachineAttribute::refused_by_list, 0, IMAGE_FILE_MACHINE_AMD64, false},
    };
    for (const Case &c : cases) {
        SetUp();
        recording.machine_attribute = c.support;
        recording.image_machine = c.image_machine;
        launch_settings.exec_info.lpFile = u"C:\\bin\\tool.exe";
        launch_settings.exec_info.lpParameters = parameters_block(u"");
        launch_settings.machine = c.asked;
        UINT code = 0;
        try {
            launch_direct();
        } catch (const ProcessExit &exit) {
            code = exit.exit_code;
        }
        std::string name = "case " + std::to_string(&c - cases);
        if (c.started) {
            EXPECT_EQ(code, 0U) << name;
            EXPECT_EQ(recording.startup_size, sizeof(STARTUPINFOW)) << name;
            EXPECT_EQ(recording.creation_flags, static_cast<DWORD>(CREATE_NEW_CONSOLE)) << name;
            EXPECT_EQ(recording.calls.back(), "ExitProcess") << name;
            EXPECT_EQ(recording.output, "") << name;
        } else {
            EXPECT_EQ(code, 1U) << name;
            EXPECT_EQ(recording.output, report_of(ERROR_NOT_SUPPORTED, u"C:\\bin\\tool.exe"))
                << name;
        }
    }
}

// Where the platform knows the attribute, the header is not read.
TEST_F(WindowsDecisions, AKnownMachineAttributeNeedsNoHeader) {
    launch_settings.exec_info.lpFile = u"C:\\bin\\tool.exe";
    launch_settings.exec_info.lpParameters = parameters_block(u"");
    launch_settings.machine = IMAGE_FILE_MACHINE_ARM64;
    try {
        launch_direct();
    } catch (const ProcessExit &) {
    }
    EXPECT_EQ(count("image_header_machine"), 0);
    ASSERT_EQ(recording.attributes.size(), 1U);
    EXPECT_EQ(recording.attributes[0].value, IMAGE_FILE_MACHINE_ARM64);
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
