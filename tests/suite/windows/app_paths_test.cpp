// App Paths on a real system: a name the search misses is started by the
// shell from its registration, which the test makes under HKCU and removes.
// docs/windows-try-it.md: "Registered applications keep their arguments".
#include "tests/suite/probe_run.h"
#include "tests/suite/windows/windows_cases.h"

#include <gtest/gtest.h>

namespace {

class AppPaths : public ProbeRun {
  protected:
    std::string name = "tovik-suite-" + std::to_string(GetCurrentProcessId());
    std::wstring key =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + wide(name) + L".exe";
    RunOptions options;

    void SetUp() override {
        options.cwd = root;
        options.set_env = {{"PROBE_REPORT", report}, {"PROBE_EXIT", "5"}};
    }

    void TearDown() override {
        RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
    }

    void register_program(const std::string &file) {
        std::wstring value = wide(file);
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, REG_SZ, value.c_str(),
                                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
};

// A failure means the shell did not start the registered program, or its
// arguments did not reach it as typed (an '&' or an empty one lost).
TEST_F(AppPaths, TheRegisteredProgramGetsItsArgumentsUnchanged) {
    register_program(probe_file());
    const std::vector<std::string> arguments = {"a&b", "x y", "", "100%"};
    std::vector<std::string> given{"/wait", name};
    given.insert(given.end(), arguments.begin(), arguments.end());
    RunResult result = run_tovik(given, options);
    ASSERT_EQ(result.exit_code, 5) << result.out << result.err;
    std::vector<std::string> received = read_probe_report(report).args;
    EXPECT_EQ(std::vector<std::string>(received.begin() + 1, received.end()), arguments);
}

// The shell looks for a bare name in its working folder, the Windows
// folder, System32 and PATH before App Paths: a batch file of the name in
// the working folder is what it runs, and gets only plain arguments. A
// failure means the registration decided although a file came first.
TEST_F(AppPaths, AFileTheShellFindsFirstGetsOnlyPlainArguments) {
    register_program(probe_file());
    std::string marker = path_in(root, "ran");
    write_file(path_in(root, name + ".cmd"), "@echo ran> \"" + marker + "\"\r\n");
    RunResult refused = run_tovik({name, "a&b"}, options);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, LAUNCH_FAILED + system_reason(ERROR_BAD_ARGUMENTS, name) + "\n");
    EXPECT_FALSE(file_exists(marker));
    EXPECT_FALSE(file_exists(report));
}

// A failure means a registered batch file was handed an argument that its
// interpreter would read as an operator, or that a plain one was refused.
TEST_F(AppPaths, ARegisteredBatchFileGetsOnlyPlainArguments) {
    std::string script = path_in(root, "trybat.cmd");
    std::string marker = path_in(root, "ran");
    write_file(script, "@echo ran> \"" + marker + "\"\r\n");
    register_program(script);
    RunResult refused = run_tovik({name, "a&b"}, options);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, LAUNCH_FAILED + system_reason(ERROR_BAD_ARGUMENTS, name) + "\n");
    EXPECT_FALSE(file_exists(marker));
    RunResult plain = run_tovik({"/wait", name, "plain"}, options);
    EXPECT_EQ(plain.exit_code, 0) << plain.out;
    EXPECT_TRUE(file_exists(marker));
}

} // namespace
