// The program search on real runs, in what only Linux means: its own
// suffix list, and folders that cannot be listed.
#include "tests/e2e/other_user.h"
#include "tests/suite/search.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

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

// A program in a folder deeper than MAX_PATH on PATH is found and started
// directly: Linux never capped a path there, and the search no longer does.
TEST_F(Search, AProgramInAFolderDeeperThanMaxPathIsFound) {
    std::string deep = root + "/" + std::string(150, 'd') + "/" + std::string(150, 'e');
    fs::create_directories(deep);
    fs::copy_file(PROBE_BINARY, deep + "/tool");
    options.set_env["PATH"] = deep + ":" + root + "/other";
    EXPECT_EQ(started({"tool", "x"}), deep + "/tool");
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

} // namespace
