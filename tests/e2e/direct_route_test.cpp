// The direct route on real runs: the built command starts the probe, which
// reports what it received.
#include "tests/e2e/direct_run.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

class DirectRoute : public ::testing::Test {
  protected:
    ScratchFolder scratch;
    std::string root = scratch.path();
    std::string report = root + "/report";
    RunOptions options;

    void SetUp() override {
        // No desktop configuration: a file that goes to the shell route
        // finds no application instead of a real one.
        std::filesystem::create_directories(root + "/none");
        options.set_env = {{"PROBE_REPORT", report},          {"LC_ALL", "C"},
                           {"XDG_DATA_HOME", root + "/none"}, {"XDG_CONFIG_HOME", root + "/none"},
                           {"XDG_DATA_DIRS", root + "/none"}, {"XDG_CONFIG_DIRS", root + "/none"}};
        options.unset_env = {"LANG",    "LC_MESSAGES",     "PATHEXT",
                             "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"};
    }

    // Runs the command, which does not wait, and reads the probe's report.
    ProbeReport launch(const Arguments &arguments) {
        RunResult result = run_tovik(arguments, options);
        EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
        EXPECT_TRUE(wait_for_file(report));
        ProbeReport received = read_probe_report(report);
        std::filesystem::remove(report);
        return received;
    }

    // The probe's arguments after its own name.
    Arguments arguments_received(const Arguments &parameters) {
        Arguments arguments{PROBE};
        arguments.insert(arguments.end(), parameters.begin(), parameters.end());
        Arguments received = launch(arguments).args;
        return Arguments(received.begin() + std::min<std::size_t>(1, received.size()),
                         received.end());
    }

    // A failed launch: exit code 1 and message 103 with the system's text.
    void expect_launch_failure(const Arguments &arguments, const std::string &error_text) {
        RunResult result = run_tovik(arguments, options);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, LAUNCH_FAILED + error_text + "\n");
        EXPECT_FALSE(file_exists(report));
    }
};

TEST_F(DirectRoute, TheProgramNameIsItsUnixPath) {
    EXPECT_EQ(launch({PROBE}).args.at(0), PROBE_BINARY);
}

TEST_F(DirectRoute, AnArgumentOfAHundredThousandCharactersArrivesWhole) {
    std::string plain(100000, 'x');
    std::string quoted = std::string(50000, '"') + std::string(50000, ' ');
    EXPECT_EQ(arguments_received({plain}), Arguments{plain});
    EXPECT_EQ(arguments_received({quoted}), Arguments{quoted});
}

TEST_F(DirectRoute, ExitsAtOnceAndTheChildOutlivesTheCommand) {
    options.set_env["PROBE_SLEEP_MS"] = "3000";
    // The shell waits for the command only; the probe keeps no pipe open.
    RunResult result = run_command(
        {"sh", "-c", "\"$0\" \"$@\" </dev/null >/dev/null 2>&1; echo $?", TOVIK_BINARY, PROBE},
        options);
    EXPECT_EQ(result.out, "0\n");
    ASSERT_TRUE(wait_for_file(report));
    long child = read_probe_report(report).pid;
    EXPECT_FALSE(process_ended(child));
    end_process(child);
}

TEST_F(DirectRoute, TheChildGetsASessionOfItsOwnAndOnlyTheStandardStreams) {
    ProbeReport received = launch({PROBE});
    EXPECT_EQ(received.sid, received.pid);
    EXPECT_EQ(received.pgid, received.pid);
    EXPECT_EQ(received.fds, (std::vector<int>{0, 1, 2}));
}

TEST_F(DirectRoute, TheChildInheritsTheEnvironmentUnchanged) {
    options.set_env["PATH"] = "/usr/bin:/bin";
    options.set_env["TOVIK_TEST_VALUE"] = "a\xff=b";
    ProbeReport received = launch({PROBE});
    EXPECT_EQ(probe_env(received, "PATH"), "/usr/bin:/bin");
    EXPECT_EQ(probe_env(received, "TOVIK_TEST_VALUE"), "a\xff=b");
}

// With no desktop application for it, the shell route fails for a folder.
TEST_F(DirectRoute, AFolderIsNotStarted) {
    RunResult result = run_tovik({windows_form(root)}, options);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out.rfind(LAUNCH_FAILED, 0), 0U) << result.out;
    EXPECT_FALSE(file_exists(report));
}

// An image without execute permission is still an image: starting it is
// denied, by every name that reaches it.
TEST_F(DirectRoute, AnImageWithoutExecutePermissionIsDenied) {
    std::string unexecutable = root + "/unexecutable";
    std::filesystem::copy_file(PROBE_BINARY, unexecutable);
    chmod(unexecutable.c_str(), 0644);
    options.set_env["PATH"] = root;
    for (const Arguments &arguments :
         {Arguments{windows_form(unexecutable)}, Arguments{"/unix", unexecutable},
          Arguments{"unexecutable"}}) {
        RunResult result = run_tovik(arguments, options);
        EXPECT_EQ(result.exit_code, 1) << arguments.back();
        EXPECT_EQ(result.out,
                  LAUNCH_FAILED + "Access to " + windows_form(unexecutable) + " is denied.\n")
            << arguments.back();
        EXPECT_FALSE(file_exists(report)) << arguments.back();
    }
}

// The copy of the probe names a loader that does not exist: the program is
// there, but this system cannot run it. A script names an interpreter that
// does not exist, which is then what cannot be found, not the script; with
// or without a wait, by any name of it.
TEST_F(DirectRoute, AProgramWhoseLoaderIsMissingIsNotAMissingFile) {
    std::string image = root + "/no-loader";
    ASSERT_TRUE(write_probe_without_loader(image));
    std::string script = root + "/no-interpreter";
    write_file(script, "#!/nonexistent/interpreter -x\n", 0755);
    const std::string interpreter_missing =
        "The file Z:\\nonexistent\\interpreter cannot be found.";
    struct Case {
        Arguments arguments;
        std::string expected;
    };
    const Case cases[] = {
        {{windows_form(image)},
         windows_form(image) + " is not a valid application for this system."},
        {{windows_form(script)}, interpreter_missing},
        {{"/wait", "/unix", script}, interpreter_missing},
    };
    for (const Case &c : cases) {
        expect_launch_failure(c.arguments, c.expected);
    }
}

// The folder of /d is opened to start the child in; when no descriptor is
// left for it, that is the reason, not a folder that is none. More room
// runs into the child's own start, then starts it.
TEST_F(DirectRoute, AFolderOpenedWithoutDescriptorsLeftNamesTheLimit) {
    const std::string no_descriptor =
        LAUNCH_FAILED + "Too many files are open to open another one.\n";
    std::string output = root + "/output";
    // The leak check at the end would need a descriptor of its own.
    const Arguments environment{"PROBE_REPORT=" + report, "LC_ALL=C",
                                "ASAN_OPTIONS=detect_leaks=0"};
    // The examined image, the folder, then the child's report pipe and
    // pidfd.
    for (int descriptors = 4; descriptors <= 7; ++descriptors) {
        std::string limit = "--nofile=" + std::to_string(descriptors);
        int status = 0;
        waitpid(start({"prlimit", limit, "--", TOVIK_BINARY, "/b", "/d", root, PROBE}, environment,
                      output),
                &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << limit << ": " << status;
        EXPECT_EQ(read_file(output), no_descriptor) << limit;
        EXPECT_FALSE(file_exists(report)) << limit;
    }
}

// A program that the search does not complete (no suffix) is named
// relative to the command's directory; the child's directory holds a
// decoy of the same name.
TEST_F(DirectRoute, ARelativeProgramIsTheOneInTheCommandsDirectory) {
    std::string folder = root + "/child dir";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(PROBE_BINARY, root + "/prog");
    write_file(folder + "/prog", "#!/bin/sh\ntouch \"$0.ran\"\n", 0755);
    options.cwd = root;
    ProbeReport received = launch({"/d", folder, "prog", "a"});
    EXPECT_EQ(received.cwd, folder);
    EXPECT_EQ(received.args, (Arguments{root + "/prog", "a"}));
    EXPECT_FALSE(file_exists(folder + "/prog.ran"));
}

// The message names the directory, not the program.
TEST_F(DirectRoute, AMissingDirectoryIsReported) {
    expect_launch_failure({"/d", root + "/missing", PROBE},
                          "The path " + root + "/missing cannot be found.");
}

TEST_F(DirectRoute, WithoutANewConsoleTheChildStaysInTheCommandsGroup) {
    ProbeReport received = launch({"/b", PROBE});
    // The command runs in the test's session and process group.
    EXPECT_EQ(received.sid, getsid(0));
    EXPECT_EQ(received.pgid, getpgrp());
}

TEST_F(DirectRoute, PriorityClassesGiveOrderedNiceValues) {
    const char *classes[] = {"/low",         "/belownormal", "/normal",
                             "/abovenormal", "/high",        "/realtime"};
    const int exact[] = {19, 10, 0, -5, -10, -20};
    int own = getpriority(PRIO_PROCESS, 0);
    int previous = 20;
    for (std::size_t i = 0; i < std::size(classes); ++i) {
        int nice = launch({classes[i], PROBE}).nice;
        // A raise that this user may not make falls back, without failing.
        if (geteuid() == 0 || exact[i] >= own) {
            EXPECT_EQ(nice, exact[i]) << classes[i];
        }
        EXPECT_LE(nice, previous) << classes[i];
        previous = nice;
    }
}

TEST_F(DirectRoute, ExecInheritsEveryOpenDescriptor) {
    struct DescriptorCase {
        const char *option;
        bool inherited;
    };
    const DescriptorCase cases[] = {{"/exec", true}, {"/wait", false}, {"/b", false}};
    for (const DescriptorCase &c : cases) {
        RunResult result = run_command(
            {"sh", "-c", "exec 7</dev/null; exec \"$0\" \"$@\"", TOVIK_BINARY, c.option, PROBE},
            options);
        EXPECT_EQ(result.exit_code, 0);
        std::vector<int> fds = read_probe_report(report).fds;
        EXPECT_EQ(std::find(fds.begin(), fds.end(), 7) != fds.end(), c.inherited) << c.option;
        std::filesystem::remove(report);
    }
}

TEST_F(DirectRoute, AForcedMachineMustBeTheImagesOwn) {
    EXPECT_EQ(launch({"/machine", "amd64", PROBE}).args.size(), 1U);
    const std::string mismatch = PROBE + " is not built for the architecture that /machine forces.";
    expect_launch_failure({"/machine", "arm64", PROBE}, mismatch);
    expect_launch_failure({"/machine", "x86", PROBE}, mismatch);
}

} // namespace
