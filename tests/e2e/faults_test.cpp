// Faults on real runs: the kill-on-close job over many runs, a standard
// output that cannot be written, and shell handlers that end at once, never
// end, are missing or do not exist at all.
#include "tests/e2e/desktop.h"
#include "tests/e2e/direct_run.h"
#include "tests/e2e/other_user.h"
#include "tests/e2e/without_proc.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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
// swapped between an image and a script that names no interpreter, which
// the kernel refuses, no command gives the direct route's refusal of it,
// which only such a script executed after an image was examined could
// give. Examined, the script takes the shell route, which refuses it with
// an error of its own.
TEST_F(Faults, TheDirectRouteExecutesTheFileItExamined) {
    constexpr int RUNS = 200;
    std::string image = root + "/image";
    std::string text = root + "/text";
    std::string name = root + "/prog";
    std::filesystem::copy_file(PROBE_BINARY, image);
    write_file(text, "#!\n", 0755);
    std::filesystem::copy_file(PROBE_BINARY, name);
    std::atomic<bool> done{false};
    int swaps = 0; // read once the swapper has ended
    std::thread swapper([&] {
        std::string next = name + ".next";
        for (int turn = 0; !done; ++turn) {
            if (link((turn % 2 == 0 ? text : image).c_str(), next.c_str()) == 0 &&
                rename(next.c_str(), name.c_str()) == 0) {
                ++swaps;
            }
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
    EXPECT_GT(swaps, 0);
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

// With its standard streams closed the command still opens the document:
// no descriptor of its own, such as the opener's report, takes their place.
TEST_F(ShellFaults, ClosedStandardStreamsLoseNoOpen) {
    struct Case {
        const char *closed;
        std::vector<std::string> arguments;
        int exit_code;
    };
    const Case cases[] = {
        {">&- 2>&-", {"doc.txt"}, 0},
        {"<&- >&- 2>&-", {"doc.txt"}, 0},
        {"2>&-", {"doc.txt"}, 0},
        {"<&- >&- 2>&-", {"/wait", "doc.txt"}, 7},
    };
    handler_is(PROBE_BINARY);
    options.set_env["PROBE_EXIT"] = "7";
    for (const Case &c : cases) {
        std::filesystem::remove(report);
        std::vector<std::string> argv{"bash", "-c", "exec \"$0\" \"$@\" " + std::string(c.closed),
                                      TOVIK_BINARY};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        RunResult result = run_command(argv, options);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.closed << " " << c.arguments.front();
        EXPECT_TRUE(wait_for_file(report, 5000)) << c.closed << " " << c.arguments.front();
    }
}

// Starts `command` (the built one unless another copy is named) with
// `arguments` in the run's directory and environment, its standard output
// to `output`, after the words of `prefix`, and with no descriptor beyond
// the standard ones: the limits of a run count them.
pid_t start_command(const std::vector<std::string> &arguments, const RunOptions &options,
                    const std::string &output, const std::vector<std::string> &prefix = {},
                    const std::string &command = TOVIK_BINARY) {
    std::vector<std::string> argv = prefix;
    argv.push_back("env");
    for (const std::string &name : options.unset_env) {
        argv.insert(argv.end(), {"-u", name});
    }
    for (const auto &[name, value] : options.set_env) {
        argv.push_back(name + "=" + value);
    }
    argv.push_back(command);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid_t pid = start_in_background(argv, environ, output, options.cwd);
    EXPECT_NE(pid, 0);
    return pid;
}

// The first child of `pid`, once it has one; 0 if it ends first.
long first_child(long pid) {
    std::string id = std::to_string(pid);
    long child = 0;
    becomes_true([&] {
        std::istringstream children(read_file("/proc/" + id + "/task/" + id + "/children"));
        return (children >> child) || process_ended(pid);
    });
    return child;
}

// The opener killed at every moment of its run, from its start to its
// report: the command reports a failure only when no handler runs. The
// moments sweep the opener's own time, measured on a run left alone.
TEST_F(ShellFaults, AKilledOpenerNeverReportsAFailureWhileItsHandlerRuns) {
    handler_is(PROBE_BINARY);
    std::string output = root + "/output";
    auto opener_time_us = [&] {
        pid_t command = start_command({"/b", "doc.txt"}, options, output);
        long opener = first_child(command);
        auto begin = std::chrono::steady_clock::now();
        ends_within(opener, 5000);
        auto end = std::chrono::steady_clock::now();
        waitpid(command, nullptr, 0);
        return std::chrono::duration_cast<std::chrono::microseconds>(end - begin).count();
    };
    long long span_us = opener_time_us();
    ASSERT_TRUE(wait_for_file(report));
    constexpr int RUNS = 100;
    int started = 0;
    for (int run = 0; run < RUNS; ++run) {
        std::filesystem::remove(report);
        pid_t command = start_command({"/b", "doc.txt"}, options, output);
        long opener = first_child(command);
        std::this_thread::sleep_for(std::chrono::microseconds(span_us * run / RUNS));
        if (opener > 0) {
            kill(static_cast<pid_t>(opener), SIGKILL);
        }
        int status = 0;
        waitpid(command, &status, 0);
        bool failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        bool handler_ran = wait_for_file(report, failed ? 300 : 5000);
        started += handler_ran;
        EXPECT_FALSE(failed && handler_ran)
            << "killed after " << span_us * run / RUNS << " us: " << read_file(output);
        EXPECT_TRUE(failed || handler_ran) << "killed after " << span_us * run / RUNS << " us";
    }
    // The moments reach past the handler's start.
    EXPECT_GT(started, 0);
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

// The desktop library passes over an entry whose program it cannot find,
// but the type still has an application set: one that cannot start.
TEST_F(ShellFaults, AHandlerWhoseProgramIsMissingIsSetButCannotStart) {
    std::string expected = LAUNCH_FAILED + "The application set to open " +
                           windows_form(root + "/doc.txt") + " could not be started.\n";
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
// A handler that is set is not a missing one, even when it cannot run.
TEST_F(ShellFaults, AHandlerThatCannotRunCannotBeStarted) {
    std::string expected = LAUNCH_FAILED + "The application set to open " +
                           windows_form(root + "/doc.txt") + " could not be started.\n";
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

// A handler that runs in a terminal, where no terminal program can be
// found, is set but cannot start, and the trace says why.
TEST_F(ShellFaults, AHandlerThatNeedsATerminalAndFindsNoneSaysSo) {
    install_desktop(root,
                    {{"tovik-handler", PROBE_BINARY + std::string(" %f"), "text/plain;", true}},
                    {"text/plain=tovik-handler.desktop"});
    options.set_env["PATH"] = root + "/none";
    std::string expected = LAUNCH_FAILED + "The application set to open " +
                           windows_form(root + "/doc.txt") + " could not be started.\n";
    for (const char *option : {"/wait", "/b"}) {
        RunResult result = run_tovik({option, "doc.txt"}, options);
        EXPECT_EQ(result.exit_code, 1) << option;
        EXPECT_EQ(result.out, expected) << option;
        EXPECT_NE(result.err.find("doc.txt\": L\"the application set to open it runs in a "
                                  "terminal, and none could be started for it\"\n"),
                  std::string::npos)
            << option << "\n"
            << result.err;
        EXPECT_FALSE(file_exists(report)) << option;
    }
}

// Where the command cannot learn its own folder it has no opener: one in
// the working directory, or below its parent where a package would keep
// it, never runs.
TEST_F(ShellFaults, WithoutProcNoOpenerComesFromTheWorkingDirectory) {
    std::string work = root + "/work";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(root + "/libexec/tovik");
    write_file(work + "/doc.txt", "text\n");
    std::string hostile = "#!/bin/sh\ntouch " + root + "/hostile-ran\n";
    write_file(work + "/tovik-open", hostile, 0755);
    write_file(root + "/libexec/tovik/tovik-open", hostile, 0755);
    handler_is(PROBE_BINARY);
    options.cwd = work;
    RunResult result;
    if (!run_without_proc({"doc.txt"}, options, result)) {
        GTEST_SKIP() << "no mount namespace to hide /proc in";
    }
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, LAUNCH_FAILED + "The file tovik-open cannot be found.\n");
    EXPECT_NE(result.err.find("fail_launch L\"tovik-open\": L\"not looked for: without /proc"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(file_exists(root + "/hostile-ran"));
    EXPECT_FALSE(file_exists(report));
}

// A limit that runs out is named as what it is, on every step of the shell
// route: never as a lack of memory, a missing library, no application or a
// denied access. A limit that leaves
// room enough opens the document.
TEST_F(ShellFaults, ALimitThatRunsOutIsNamedAsItself) {
    handler_is(PROBE_BINARY);
    std::string script = root + "/run-probe";
    write_file(script, "#!/bin/sh\nexec " + std::string(PROBE_BINARY) + " \"$@\"\n", 0755);
    // Readable by a user of its own, whose only process is the command:
    // RLIMIT_NPROC does not hold back root.
    std::filesystem::permissions(
        root, std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
        std::filesystem::perm_options::add);
    OtherUser user(root);
    const std::vector<std::string> as_user = user.runner();
    const std::string no_process = LAUNCH_FAILED + "No further process can be started now.\n";
    const std::string no_descriptor =
        LAUNCH_FAILED + "Too many files are open to open another one.\n";
    struct Case {
        std::vector<std::string> prefix;
        std::string limit;
        std::vector<std::string> arguments;
        std::string out; // empty: the document opens
        std::string command = TOVIK_BINARY;
    };
    std::vector<Case> cases = {
        {as_user, "--nproc=1", {"doc.txt"}, no_process, user.tovik()},
        {as_user, "--nproc=1", {windows_form(script)}, no_process, user.tovik()},
        {{}, "--nofile=64", {"doc.txt"}, ""},
    };
    // The command's report pipe, the opener's start, then the desktop's
    // library in the opener.
    for (int descriptors = 4; descriptors <= 9; ++descriptors) {
        cases.push_back(
            {{}, "--nofile=" + std::to_string(descriptors), {"doc.txt"}, no_descriptor});
    }
    // The leak check at the end would need a descriptor of its own.
    options.set_env["ASAN_OPTIONS"] = "detect_leaks=0";
    std::string output = root + "/output";
    for (const Case &c : cases) {
        std::filesystem::remove(report);
        std::vector<std::string> prefix = c.prefix;
        prefix.insert(prefix.end(), {"prlimit", c.limit, "--"});
        int status = 0;
        waitpid(start_command(c.arguments, options, output, prefix, c.command), &status, 0);
        std::string name = c.limit + " " + c.arguments.front();
        EXPECT_EQ(read_file(output), c.out) << name;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (c.out.empty() ? 0 : 1))
            << name << ": " << status;
        EXPECT_EQ(wait_for_file(report, c.out.empty() ? 5000 : 100), c.out.empty()) << name;
    }
}

// Whether a process whose command line holds `text` is running.
bool process_running_with(const std::string &text) {
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos ||
            std::to_string(getpid()) == name) {
            continue;
        }
        std::string command_line = read_file(entry.path().string() + "/cmdline");
        if (command_line.find(text) != std::string::npos && !process_ended(std::stol(name))) {
            return true;
        }
    }
    return false;
}

// A session bus that takes the connection and never answers keeps the
// desktop's library, and so the opener, from ever reporting. The command
// waits for the report ten seconds at most, then ends the opener and says
// that the application did not take the request; nothing of the open runs
// on behind it. The two waits run side by side.
TEST_F(ShellFaults, AnOpenerThatNeverReportsIsEndedAfterTheBound) {
    handler_is(PROBE_BINARY);
    std::string bus = root + "/bus";
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(bus.size(), sizeof address.sun_path);
    bus.copy(address.sun_path, bus.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    options.set_env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus;
    options.timeout_ms = 30000;
    std::string expected = LAUNCH_FAILED + "The application did not take the request to open " +
                           windows_form(root + "/doc.txt") + ".\n";
    const char *const both[] = {"/b", "/wait"};
    std::vector<std::future<RunResult>> runs;
    for (const char *option : both) {
        runs.push_back(std::async(std::launch::async, [option, this] {
            return run_tovik({option, "doc.txt"}, options);
        }));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        RunResult result = runs[i].get();
        EXPECT_EQ(result.exit_code, 1) << both[i];
        EXPECT_EQ(result.out, expected) << both[i];
    }
    EXPECT_FALSE(process_running_with(root + "/doc.txt"));
    EXPECT_FALSE(file_exists(report));
    close(listener);
}

// A late opener's own children are ended with it, not left running behind
// the failure.
TEST_F(ShellFaults, ALateOpenersChildrenAreEndedWithIt) {
    namespace fs = std::filesystem;
    std::string alone = root + "/alone";
    fs::create_directory(alone);
    fs::copy_file(TOVIK_BINARY, alone + "/tovik");
    // The children run sleep by a name in this test's own folder, which no
    // other process on the machine has in its command line.
    std::string sleep = alone + "/marked-sleep";
    write_file(alone + "/tovik-open",
               "#!/bin/sh\nln -s \"$(command -v sleep)\" " + sleep + "\n" + sleep + " 301 & " +
                   sleep + " 302 & " + sleep + " 303\n",
               0755);
    options.timeout_ms = 30000;
    RunResult result = run_command({alone + "/tovik", "doc.txt"}, options);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, LAUNCH_FAILED + "The application did not take the request to open " +
                              windows_form(root + "/doc.txt") + ".\n");
    ASSERT_TRUE(fs::is_symlink(sleep));
    for (const char *child : {"301", "302", "303"}) {
        EXPECT_FALSE(process_running_with(sleep + std::string(1, '\0') + child)) << child;
    }
}

// The desktop's library logs on standard error, never on the command's
// standard output.
TEST_F(ShellFaults, TheDesktopLibraryLogsOnStandardError) {
    handler_is(PROBE_BINARY);
    options.set_env["G_MESSAGES_DEBUG"] = "all";
    for (const char *option : {"/b", "/wait"}) {
        RunResult result = run_tovik({option, "doc.txt"}, options);
        EXPECT_EQ(result.exit_code, 0) << option;
        EXPECT_EQ(result.out, "") << option;
        EXPECT_NE(result.err.find("GLib"), std::string::npos) << option;
    }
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

// The packaged command under a limit of its address space, with 1 MiB of
// arguments: at every limit it either launches or ends with the
// out-of-memory message and exit code 1, never by a signal. Below 3 MiB the
// kernel's own start of a program whose stack holds these arguments fails.
TEST_F(Faults, UnderEveryLimitOfItsAddressSpaceItLaunchesOrSaysSo) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit here";
#endif
    std::vector<std::string> argv{"prlimit", "", "--", TOVIK_BINARY, "/wait", "/b", PROBE};
    argv.insert(argv.end(), 8, std::string(131071, 'a'));
    int launched = 0;
    int refused = 0;
    for (long limit = 3L << 20; limit <= 24L << 20; limit += 512L << 10) {
        argv[1] = "--as=" + std::to_string(limit);
        RunResult result = run_command(argv, options);
        if (result.exit_code == 0 && result.out.empty()) {
            ++launched;
            continue;
        }
        EXPECT_EQ(result.exit_code, 1) << limit;
        EXPECT_TRUE(is_out_of_memory_message(result.out)) << limit << ": " << result.out;
        ++refused;
    }
    EXPECT_GT(launched, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
