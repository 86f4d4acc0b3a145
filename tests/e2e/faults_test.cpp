// Faults on real runs: the kill-on-close job over many runs, a standard
// output that cannot be written, and shell handlers that end at once, never
// end, are missing or do not exist at all.
#include "tests/e2e/desktop.h"
#include "tests/e2e/direct_run.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <sstream>
#include <thread>

namespace {

// Output to /dev/null, so that the probes keep no pipe of the test open and
// the run ends when the command does.
const char QUIETLY[] = "exec \"$0\" \"$@\" >/dev/null 2>&1";

// Starts the command on another thread, its output thrown away.
std::future<RunResult> start_quietly(const std::vector<std::string> &arguments,
                                     const RunOptions &options) {
    std::vector<std::string> argv{"sh", "-c", QUIETLY, TOVIK_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::async(std::launch::async, [argv, options] { return run_command(argv, options); });
}

class Faults : public ProbeRun {
  protected:
    void SetUp() override {
        options.unset_env = {"LANG", "LC_MESSAGES", "PATHEXT", "ZAROZAZUD"};
        // A run that hangs is killed then, which its exit code shows.
        options.timeout_ms = 5000;
    }
};

// What became of one waiting command's child and grandchild after SIGKILL.
struct KilledRun {
    bool held = false; // the job held the child before the kill
    bool child_ended = false;
    bool grandchild_alive = false;
    int exit_code = -1;
};

// Runs "tovik /wait probe" with a probe that sleeps and leaves a grandchild,
// and kills the command once the job holds the probe.
KilledRun kill_waiting_command(const std::string &directory) {
    std::string report = directory + "/report";
    RunOptions options;
    options.set_env = {{"PROBE_REPORT", report},
                       {"PROBE_GRANDCHILD", directory + "/grandchild"},
                       {"PROBE_SLEEP_MS", "20000"}};
    options.timeout_ms = 10000;
    std::future<RunResult> run = start_quietly({"/wait", PROBE}, options);
    KilledRun outcome;
    if (!wait_for_file(report)) {
        return outcome;
    }
    ProbeReport received = read_probe_report(report);
    long grandchild = grandchild_pid(directory + "/grandchild");
    if (received.ppid > 1) {
        outcome.held = becomes_true([&] { return has_two_children(received.ppid); });
        kill(static_cast<pid_t>(received.ppid), SIGKILL);
        outcome.child_ended = ends_within(received.pid, 1000);
        outcome.grandchild_alive = !process_ended(grandchild);
    }
    outcome.exit_code = run.get().exit_code;
    end_process(received.pid);
    end_process(grandchild);
    return outcome;
}

// Batches of runs at once keep the hundred runs within a few seconds.
TEST_F(Faults, TheKillOnCloseJobHoldsOverAHundredRuns) {
    constexpr int RUNS = 100;
    constexpr int AT_ONCE = 10;
    for (int first = 0; first < RUNS; first += AT_ONCE) {
        std::vector<std::future<KilledRun>> batch;
        for (int run = first; run < first + AT_ONCE; ++run) {
            std::string directory = root + "/" + std::to_string(run);
            std::filesystem::create_directory(directory);
            batch.push_back(std::async(std::launch::async, kill_waiting_command, directory));
        }
        for (int run = first; run < first + AT_ONCE; ++run) {
            KilledRun outcome = batch[static_cast<std::size_t>(run - first)].get();
            EXPECT_TRUE(outcome.held) << "run " << run;
            EXPECT_TRUE(outcome.child_ended) << "run " << run;
            EXPECT_TRUE(outcome.grandchild_alive) << "run " << run;
            EXPECT_EQ(outcome.exit_code, 128 + SIGKILL) << "run " << run;
        }
    }
}

// The writes fail unnoticed: the exit code is what it would have been, the
// command neither hangs (the run's time limit) nor dies of a signal.
TEST_F(Faults, AStandardOutputThatCannotBeWrittenChangesNoExitCode) {
    struct Launch {
        std::vector<std::string> arguments;
        int exit_code;
    };
    const Launch launches[] = {
        {{"/?"}, 1},
        {{"tovik_no_such_program"}, 1},
        {{PROBE}, 0},
        {{"/wait", PROBE}, 5},
    };
    options.set_env["PROBE_EXIT"] = "5";
    // SIGPIPE has its default effect, as when started from a shell, so
    // that only the command itself can spare it. The write end reaches the
    // command through bash, since dash takes no descriptor above 9.
    int no_reader[2];
    ASSERT_EQ(pipe(no_reader), 0);
    close(no_reader[0]);
    auto *saved = signal(SIGPIPE, SIG_DFL);
    struct Sink {
        const char *name;
        std::string redirection;
    };
    const Sink sinks[] = {
        {"closed", ">&-"},
        {"a full disk", ">/dev/full"},
        {"a pipe without reader", ">&" + std::to_string(no_reader[1])},
    };
    for (const Sink &sink : sinks) {
        for (const Launch &launch : launches) {
            std::vector<std::string> argv{"bash", "-c", "exec \"$0\" \"$@\" " + sink.redirection,
                                          TOVIK_BINARY};
            argv.insert(argv.end(), launch.arguments.begin(), launch.arguments.end());
            RunResult result = run_command(argv, options);
            EXPECT_EQ(result.exit_code, launch.exit_code)
                << sink.name << ": " << launch.arguments.back();
            EXPECT_EQ(result.err, "") << sink.name << ": " << launch.arguments.back();
        }
    }
    signal(SIGPIPE, saved);
    close(no_reader[1]);
}

// The direct route executes the very file it examined: while the name is
// swapped between an image and an executable text file, no command gives
// the direct route's refusal of a text file, which only a text file
// executed after an image was examined could give.
TEST_F(Faults, TheDirectRouteExecutesTheFileItExamined) {
    constexpr int RUNS = 200;
    std::string image = root + "/image";
    std::string text = root + "/text";
    std::string name = root + "/prog";
    std::filesystem::copy_file(PROBE_BINARY, image);
    write_file(text, "not a program\n", 0755);
    std::filesystem::copy_file(PROBE_BINARY, name);
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        std::string next = name + ".next";
        for (int turn = 0; !done; ++turn) {
            link((turn % 2 == 0 ? text : image).c_str(), next.c_str());
            rename(next.c_str(), name.c_str());
        }
    });
    const std::string swapped_in = windows_form(name) + " is not a valid application";
    int refused = 0;
    int ran = 0;
    for (int run = 0; run < RUNS; ++run) {
        RunResult result = run_tovik({"/b", windows_form(name)}, options);
        refused += result.out.find(swapped_in) != std::string::npos ? 1 : 0;
        ran += result.exit_code == 0 ? 1 : 0;
    }
    done = true;
    swapper.join();
    EXPECT_EQ(refused, 0) << "of " << RUNS;
    EXPECT_GT(ran, 0);
}

// The shell route opens doc.txt in a desktop of the test's own.
class ShellFaults : public Faults {
  protected:
    void SetUp() override {
        Faults::SetUp();
        use_desktop_below(root, options);
        options.cwd = root;
        write_file(root + "/doc.txt", "text\n");
    }

    // The default handler of doc.txt runs `exec`.
    void handler_is(const std::string &exec) {
        install_desktop(root, {{"tovik-handler", exec + " %f", "text/plain;"}},
                        {"text/plain=tovik-handler.desktop"});
    }
};

TEST_F(ShellFaults, AHandlerThatEndsAtOnce) {
    struct Case {
        std::vector<std::string> arguments;
        int exit_code;
    };
    const Case cases[] = {
        {{"/wait", "doc.txt"}, 7},
        {{"doc.txt"}, 0},
    };
    handler_is(PROBE_BINARY);
    options.set_env["PROBE_EXIT"] = "7";
    for (const Case &c : cases) {
        std::filesystem::remove(report);
        RunResult result = run_tovik(c.arguments, options);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.arguments.front() << "\n" << result.out;
        EXPECT_TRUE(wait_for_file(report)) << c.arguments.front();
    }
}

// The parent of `pid`, from the fourth field of its stat line.
long parent_of(long pid) {
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string state;
    long parent = 0;
    fields >> state >> parent;
    return parent;
}

// The handler is the opener's child, and the opener the command's.
TEST_F(ShellFaults, AHandlerThatNeverEndsIsKilledWithTheWaitingCommand) {
    handler_is(PROBE_BINARY);
    options.set_env["PROBE_SLEEP_MS"] = "20000";
    std::future<RunResult> run = start_quietly({"/wait", "doc.txt"}, options);
    ASSERT_TRUE(wait_for_file(report));
    ProbeReport handler = read_probe_report(report);
    ASSERT_GT(handler.ppid, 1);
    long command = parent_of(handler.ppid);
    ASSERT_GT(command, 1);
    ASSERT_TRUE(becomes_true([&] { return has_two_children(command); }));
    kill(static_cast<pid_t>(command), SIGKILL);
    EXPECT_TRUE(ends_within(handler.pid, 1000));
    EXPECT_EQ(run.get().exit_code, 128 + SIGKILL);
    end_process(handler.pid);
}

TEST_F(ShellFaults, WithoutWaitAHandlerThatNeverEndsRunsOn) {
    handler_is(PROBE_BINARY);
    options.set_env["PROBE_SLEEP_MS"] = "20000";
    EXPECT_EQ(start_quietly({"doc.txt"}, options).get().exit_code, 0);
    ASSERT_TRUE(wait_for_file(report));
    long handler = read_probe_report(report).pid;
    EXPECT_FALSE(ends_within(handler, 300));
    end_process(handler);
}

// The opener passes over an entry whose program it cannot find: for the
// command that is no association at all.
TEST_F(ShellFaults, AHandlerWhoseProgramIsMissingIsNoAssociation) {
    std::string expected =
        LAUNCH_FAILED + "No application is set to open " + windows_form(root + "/doc.txt") + ".\n";
    for (const std::string &exec :
         {root + "/no-such-handler", std::string("tovik-no-such-handler")}) {
        handler_is(exec);
        for (const char *option : {"/wait", "/b"}) {
            RunResult result = run_tovik({option, "doc.txt"}, options);
            EXPECT_EQ(result.exit_code, 1) << exec << " " << option;
            EXPECT_EQ(result.out, expected) << exec << " " << option;
        }
    }
}

// A program that exists but cannot run is refused before the launch, not
// reported as started.
TEST_F(ShellFaults, AHandlerThatCannotRunIsAnIncompleteAssociation) {
    std::string expected =
        LAUNCH_FAILED + "No application is set to open " + windows_form(root + "/doc.txt") + ".\n";
    write_file(root + "/orphan-script", "#!/nonexistent/interpreter\n", 0755);
    handler_is(root + "/orphan-script");
    for (const char *option : {"/wait", "/b"}) {
        RunResult result = run_tovik({option, "doc.txt"}, options);
        EXPECT_EQ(result.exit_code, 1) << option;
        EXPECT_EQ(result.out, expected) << option;
    }
    write_file(root + "/script", "#! /bin/sh\nexec " + std::string(PROBE_BINARY) + " \"$@\"\n",
               0755);
    handler_is(root + "/script");
    EXPECT_EQ(run_tovik({"/wait", "doc.txt"}, options).exit_code, 0);
    EXPECT_TRUE(file_exists(report));
}

// The desktop's directories are empty: no types, no applications.
TEST_F(ShellFaults, WithoutAnyAssociationTheOpenFails) {
    struct Case {
        std::string target;
        std::string named;
    };
    write_file(root + "/doc.orphan", "text\n");
    const Case cases[] = {
        {"doc.txt", windows_form(root + "/doc.txt")},
        {"doc.orphan", windows_form(root + "/doc.orphan")},
        {"tovikprobe://a/b", "tovikprobe://a/b"},
    };
    for (const Case &c : cases) {
        RunResult result = run_tovik({"/wait", c.target}, options);
        EXPECT_EQ(result.exit_code, 1) << c.target;
        EXPECT_EQ(result.out, LAUNCH_FAILED + "No application is set to open " + c.named + ".\n")
            << c.target;
    }
}

} // namespace
