// The program search on real runs: a program named without its folder or
// suffix is found along the current directory, PATH and PATHEXT, and
// started directly.
#include "tests/e2e/other_user.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class Search : public testing::Test {
  protected:
    std::string root = fs::canonical(make_temp_dir()).string();
    std::string report = root + "/report";
    RunOptions options;

    void SetUp() override {
        for (const char *folder : {"/bin", "/other", "/work"}) {
            fs::create_directories(root + folder);
        }
        fs::copy_file(PROBE_BINARY, root + "/bin/tool");
        fs::copy_file(PROBE_BINARY, root + "/other/tool");
        options.cwd = root + "/work";
        options.set_env = {{"PROBE_REPORT", report},
                           {"PATH", root + "/other"},
                           {"PATHEXT", ".exe;"},
                           {"LANG", "en_US.UTF-8"}};
        options.unset_env = {"LC_ALL", "LC_MESSAGES", "DISPLAY", "WAYLAND_DISPLAY",
                             "DBUS_SESSION_BUS_ADDRESS"};
        options.timeout_ms = 10000;
    }

    void TearDown() override {
        fs::remove_all(root);
    }

    // The program that was started and its route: its argv[0] when the
    // direct route started it at the priority asked for, "shell: " and
    // argv[0] when the shell route did, empty when none was.
    std::string started(std::vector<std::string> arguments) {
        fs::remove(report);
        arguments.insert(arguments.begin(), "/low");
        RunResult result = run_tovik(arguments, options);
        if (result.exit_code != 0 || !wait_for_file(report, 5000)) {
            return "";
        }
        ProbeReport probe = read_probe_report(report);
        return (probe.nice == 19 ? "" : "shell: ") + probe.args.at(0);
    }
};

// target -> the program started ('' for none)
TEST_F(Search, ABareNameIsFoundAlongPath) {
    EXPECT_EQ(started({"tool", "x"}), root + "/other/tool");
    options.set_env["PATH"] = root + "/bin:" + root + "/other";
    EXPECT_EQ(started({"tool"}), root + "/bin/tool");
}

TEST_F(Search, TheCurrentDirectoryComesFirst) {
    fs::copy_file(PROBE_BINARY, root + "/work/tool");
    EXPECT_EQ(started({"tool"}), root + "/work/tool");
}

// Unset, the suffix list is the system's with an empty piece last: a file
// with a suffix still wins, and a dotless program is found as it is and
// takes the direct route. A list the user sets is used as it is: without
// the empty piece the name is tried as typed on the shell route.
TEST_F(Search, TheSuffixListDecides) {
    options.unset_env.push_back("PATHEXT");
    options.set_env.erase("PATHEXT");
    EXPECT_EQ(started({"tool"}), root + "/other/tool");
    fs::copy_file(PROBE_BINARY, root + "/other/tool.exe");
    EXPECT_EQ(started({"tool"}), root + "/other/tool.exe");
    options.set_env["PATHEXT"] = ".com";
    EXPECT_EQ(started({"tool"}), "shell: " + root + "/other/tool");
}

// A folder that may be searched but not listed still yields the program it
// holds, unless only a suffix piece without a dot names it: that one needs
// the listing. Root reads every folder, so the command runs as another user
// then.
TEST_F(Search, AFolderThatCannotBeListedYieldsItsProgram) {
    fs::copy_file(PROBE_BINARY, root + "/bin/toolexe");
    fs::copy_file(PROBE_BINARY, root + "/other/toolexe");
    write_file(root + "/bin/tool.x", "");
    fs::permissions(root, fs::perms::all);
    fs::permissions(root + "/bin",
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    options.set_env["PATH"] = root + "/bin:" + root + "/other";
    std::vector<std::string> command{TOVIK_BINARY};
    OtherUser user(root);
    if (geteuid() == 0) {
        command = user.runner();
        command.push_back(user.tovik());
    }
    // PATHEXT -> the program started
    const std::pair<const char *, std::string> cases[] = {
        {".exe;", root + "/bin/tool"},
        {"exe", root + "/other/toolexe"},
    };
    for (const auto &[pathext, expected] : cases) {
        options.set_env["PATHEXT"] = pathext;
        fs::remove(report);
        std::vector<std::string> argv = command;
        argv.push_back("tool");
        RunResult result = run_command(argv, options);
        ASSERT_EQ(result.exit_code, 0) << pathext << ": " << result.out << result.err;
        ASSERT_TRUE(wait_for_file(report, 5000)) << pathext;
        EXPECT_EQ(read_probe_report(report).args.at(0), expected) << pathext;
    }
    fs::permissions(root + "/bin", fs::perms::owner_all);
}

TEST_F(Search, ANameWithAFolderIsLookedForThereOnly) {
    options.cwd = root + "/bin";
    EXPECT_EQ(started({"./tool"}), root + "/bin/tool");
    options.cwd = root + "/work";
    EXPECT_EQ(started({"../bin/tool"}), root + "/bin/tool");
    EXPECT_EQ(started({"..\\bin\\tool"}), root + "/bin/tool");
    EXPECT_EQ(started({"./tool"}), "");
}

TEST_F(Search, ANameThatIsNotFoundFailsAsTyped) {
    RunResult result = run_tovik({"no-such-tool"}, options);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.out.find("no-such-tool"), std::string::npos) << result.out;
    EXPECT_FALSE(file_exists(report));
}

// The Z:\ form of an absolute Unix path.
// How a trace record quotes a wide text: L"..." with backslashes doubled.
std::string rendered(const std::string &text) {
    std::string out = "L\"";
    for (char byte : text) {
        out += byte == '\\' ? std::string("\\\\") : std::string(1, byte);
    }
    return out + "\"";
}

std::size_t count_of(const std::string &text, const std::string &part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST_F(Search, OneTraceRecordNamesTheListAndTheFile) {
    std::string record = ":trace:tovik:search_path Searching in '" +
                         rendered(".;" + windows_form(root + "/other")) + "' for '" +
                         rendered("tool") + "'\n";
    // configuration -> records
    const std::pair<const char *, std::size_t> cases[] = {{"trace+tovik", 1}, {"warn+tovik", 0}};
    for (const auto &[config, records] : cases) {
        options.set_env["ZAROZAZUD"] = config;
        RunResult result = run_tovik({"tool"}, options);
        EXPECT_EQ(count_of(result.err, "search_path"), records) << config << ":\n" << result.err;
        EXPECT_EQ(count_of(result.err, record), records) << config << ":\n" << result.err;
    }
}

} // namespace
