// NoDefaultCurrentDirectoryInExePath, set to any value, keeps the current
// directory out of the look-up of a bare name, as on Windows: neither the
// search nor the shell route takes the name from there, while a name typed
// with its folder still starts.
#include "tests/e2e/direct_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

const char OPT_OUT[] = "NoDefaultCurrentDirectoryInExePath";

class CurrentDirectory : public ::testing::Test {
  protected:
    ScratchFolder scratch;
    std::string root = scratch.path();
    std::string report = root + "/report";
    std::string work = root + "/work";
    RunOptions options;

    void SetUp() override {
        fs::create_directories(root + "/bin");
        fs::create_directories(work);
        fs::copy_file(PROBE_BINARY, root + "/bin/tool");
        // What a downloaded folder may hold: a program named as one on
        // PATH, and a script that only the shell route would start.
        fs::copy_file(PROBE_BINARY, work + "/tool");
        write_file(work + "/downloaded-script",
                   "#!/bin/sh\nexec " + std::string(PROBE_BINARY) + " \"$@\"\n", 0755);
        options.cwd = work;
        options.set_env = {{"PROBE_REPORT", report},
                           {"PATH", root + "/bin:/usr/bin:/bin"},
                           {"SHELL", PROBE_BINARY},
                           {"LC_ALL", "C"}};
        options.unset_env = {"PATHEXT",         "LANG",      "LC_MESSAGES", "DISPLAY",
                             "WAYLAND_DISPLAY", "ZAROZAZUD", OPT_OUT};
    }
};

TEST_F(CurrentDirectory, TheOptOutKeepsItOutOfTheLookUpOfABareName) {
    struct Case {
        std::optional<std::string> opt_out; // the variable's value; none: unset
        Arguments arguments;
        std::string started; // the program that runs; empty: none
        std::string out;
    };
    const std::string not_found = LAUNCH_FAILED + "The file downloaded-script cannot be found.\n";
    const Case cases[] = {
        // Windows' own order without the variable.
        {std::nullopt, {"/wait", "tool"}, work + "/tool", ""},
        {std::nullopt, {"/wait", "downloaded-script"}, PROBE_BINARY, ""},
        // With it, PATH alone for the search; the shell route does not
        // take the name from the working directory, the current one or
        // that of /d.
        {"", {"/wait", "tool"}, root + "/bin/tool", ""},
        {"1", {"/wait", "tool"}, root + "/bin/tool", ""},
        {"1", {"/wait", "downloaded-script"}, "", not_found},
        {"1", {"/wait", "/d", work, "downloaded-script"}, "", not_found},
        // A name typed with its folder is not a bare name.
        {"1", {"/wait", "./downloaded-script"}, PROBE_BINARY, ""},
        {"1", {"/wait", ".\\tool"}, work + "/tool", ""},
        // The default target still opens the user's shell.
        {"1", {"/wait"}, PROBE_BINARY, ""},
    };
    for (const Case &c : cases) {
        std::string name = (c.opt_out ? "set: " : "unset: ") + c.arguments.back();
        RunOptions run = options;
        if (c.opt_out) {
            run.set_env[OPT_OUT] = *c.opt_out;
        }
        if (c.arguments.size() > 2) {
            run.cwd = root;
        }
        fs::remove(report);
        RunResult result = run_tovik(c.arguments, run);
        EXPECT_EQ(result.out, c.out) << name;
        EXPECT_EQ(result.exit_code, c.out.empty() ? 0 : 1) << name;
        EXPECT_EQ(file_exists(report), !c.started.empty()) << name;
        if (!c.started.empty() && file_exists(report)) {
            EXPECT_EQ(read_probe_report(report).args.at(0), c.started) << name;
        }
    }
}

} // namespace
