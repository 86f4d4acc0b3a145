// The kill-on-close promise on real runs: a waiting command killed at any
// moment of its first milliseconds leaves no child behind, on either route,
// also when the child's image changes the user or grants capabilities; and
// a command that cannot
// have its job's watcher launches nothing.
#include "tests/e2e/desktop.h"
#include "tests/e2e/direct_run.h"
#include "tests/e2e/other_user.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <iostream>
#include <random>
#include <sstream>

extern char **environ;

namespace {

// The user that a set-user-ID copy of the probe runs as.
constexpr uid_t OTHER_USER = 65534;

// The processes whose command line holds `marker`: a command, its watcher,
// a held child before its exec, or the probe itself.
std::vector<long> marked_processes(const std::string &marker) {
    std::vector<long> found;
    DIR *proc = opendir("/proc");
    while (dirent *entry = readdir(proc)) {
        char *end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        if (*end != 0 || pid <= 0) {
            continue;
        }
        std::string command_line = read_file("/proc/" + std::string(entry->d_name) + "/cmdline");
        if (command_line.find(marker) != std::string::npos && !process_ended(pid)) {
            found.push_back(pid);
        }
    }
    closedir(proc);
    return found;
}

struct KillFigures {
    int runs = 0;
    int started = 0; // runs whose child had begun its program when killed
    std::size_t survivors = 0;
};

// What the command lines of one case's processes hold. It ends in a dot,
// so that no case's marker is part of another's ("direct" and
// "direct-setuid").
std::string marker_of(const std::string &name) {
    return "tovik-kill-" + std::to_string(getpid()) + "-" + name + ".";
}

class KillOnClose : public ::testing::Test {
  protected:
    ScratchFolder scratch;
    std::string root = scratch.path();

    void SetUp() override {
        // A child that runs as another user writes its report here too.
        chmod(root.c_str(), 0777);
    }

    // A copy of the probe that runs as another user.
    std::string set_user_id_probe() {
        std::string copy = root + "/setuid-probe";
        std::filesystem::copy_file(PROBE_BINARY, copy);
        EXPECT_EQ(chown(copy.c_str(), OTHER_USER, OTHER_USER), 0);
        EXPECT_EQ(chmod(copy.c_str(), 04755), 0);
        return copy;
    }

    // A copy of the probe that gains a capability when a user without it
    // runs it; empty where this file system keeps no capabilities.
    std::string capability_probe() {
        std::string copy = root + "/capability-probe";
        std::filesystem::copy_file(PROBE_BINARY, copy);
        vfs_cap_data capabilities{};
        capabilities.magic_etc = VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE;
        capabilities.data[0].permitted = 1U << CAP_NET_RAW;
        bool kept = setxattr(copy.c_str(), "security.capability", &capabilities,
                             sizeof capabilities, 0) == 0;
        return kept ? copy : std::string();
    }

    // `runs` waiting commands with `arguments`, each killed after a delay
    // drawn from the first `spread_us` microseconds after its start, with
    // the environment plus `extra`; `runner` comes before `tovik`.
    KillFigures kill_runs(const std::string &name, const std::vector<std::string> &arguments,
                          int runs, int spread_us, const std::vector<std::string> &extra = {},
                          const std::vector<std::string> &runner = {},
                          const std::string &tovik = TOVIK_BINARY) {
        std::string directory = root + "/" + name;
        std::filesystem::create_directory(directory);
        chmod(directory.c_str(), 0777);
        std::string marker = marker_of(name);
        std::mt19937 random(static_cast<unsigned>(runs * 7919 + spread_us));
        std::uniform_int_distribution<int> delay_us(0, spread_us);
        KillFigures figures;
        for (int run = 0; run < runs; ++run) {
            std::string report = directory + "/report-" + std::to_string(run);
            std::vector<std::string> argv = runner;
            argv.push_back(tovik);
            argv.insert(argv.end(), arguments.begin(), arguments.end());
            argv.push_back(marker);
            std::vector<std::string> environment{"PROBE_REPORT=" + report, "PROBE_SLEEP_MS=20000"};
            environment.insert(environment.end(), extra.begin(), extra.end());
            pid_t command = start(argv, environment);
            usleep(static_cast<useconds_t>(delay_us(random)));
            kill(command, SIGKILL);
            waitpid(command, nullptr, 0);
            ++figures.runs;
        }
        // Killed children end at once; what is left after that is a survivor.
        becomes_true([&] { return marked_processes(marker).empty(); }, 10000);
        std::vector<long> left = marked_processes(marker);
        figures.survivors = left.size();
        for (long pid : left) {
            end_process(pid);
        }
        for (int run = 0; run < runs; ++run) {
            figures.started += file_exists(directory + "/report-" + std::to_string(run)) ? 1 : 0;
        }
        std::cout << name << ": " << figures.runs << " runs over " << spread_us << " us, "
                  << figures.started << " children started, " << figures.survivors
                  << " survivors\n";
        return figures;
    }
};

// Microseconds that "tovik /wait /b probe" (or `arguments`, with the
// environment plus `extra`) takes from start to end, the shortest of a few
// runs.
int whole_run_us(const std::vector<std::string> &arguments = {"/wait", "/b", PROBE},
                 const std::vector<std::string> &extra = {}) {
    std::vector<std::string> argv{TOVIK_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    long shortest = 1000000;
    for (int run = 0; run < 5; ++run) {
        auto begin = std::chrono::steady_clock::now();
        pid_t command = start(argv, extra);
        waitpid(command, nullptr, 0);
        long taken = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - begin)
                         .count();
        shortest = std::min(shortest, taken);
    }
    return static_cast<int>(shortest);
}

// Cases run side by side, each killing its commands one after the other.
TEST_F(KillOnClose, AKilledWaitingCommandLeavesNoChildBehind) {
    std::string setuid_probe = set_user_id_probe();
    std::string script = root + "/run-probe";
    write_file(script, "#!/bin/sh\nexec " + std::string(PROBE_BINARY) + " \"$@\"\n", 0755);
    // The set-user-ID probe as a script's interpreter: the exec of the
    // script changes the user.
    std::string interpreted = root + "/interpreted";
    write_file(interpreted, "#!" + setuid_probe + "\n", 0755);
    // Run by a user without capabilities, the probe's exec grants one.
    std::string capability_probe = this->capability_probe();
    OtherUser user(root);
    // A program that drops the parent-death signal at its start.
    const std::vector<std::string> clears_signal{"PROBE_CLEAR_PARENT_DEATH=1"};
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        std::vector<std::string> runner;
        std::vector<std::string> extra;
        std::string command = TOVIK_BINARY;
    };
    std::vector<Case> cases{
        {"direct", {"/wait", "/b", PROBE}, {}, {}},
        {"direct-new-console", {"/wait", PROBE}, {}, {}},
        {"direct-setuid", {"/wait", "/b", windows_form(setuid_probe)}, {}, {}},
        {"direct-clears-signal", {"/wait", "/b", PROBE}, {}, clears_signal},
        {"shell-script", {"/wait", "/b", windows_form(script)}, {}, {}},
        {"shell-script-clears-signal", {"/wait", "/b", windows_form(script)}, {}, clears_signal},
        {"shell-setuid-interpreter", {"/wait", "/b", windows_form(interpreted)}, {}, {}},
    };
    if (!capability_probe.empty()) {
        cases.push_back({"direct-capability",
                         {"/wait", "/b", windows_form(capability_probe)},
                         user.runner(),
                         {},
                         user.tovik()});
    }
    constexpr int RUNS = 80;
    // The delays cover the time that a whole run takes on this build and
    // machine, twice over: the start of the child lies well inside.
    const int SPREAD_US = 2 * whole_run_us();
    std::vector<std::future<KillFigures>> figures;
    for (const Case &c : cases) {
        figures.push_back(std::async(std::launch::async, [&, c] {
            return kill_runs(c.name, c.arguments, RUNS, SPREAD_US, c.extra, c.runner, c.command);
        }));
    }
    // A document, whose handler the opener starts and waits for: named by
    // the marker, so that the opener and the handler carry it. Its open
    // takes longer, and so does its spread. Each handler has a desktop of
    // its own.
    const Case documents[] = {
        {"shell-document", {PROBE_BINARY}, {}, {}},
        {"shell-document-setuid-handler", {setuid_probe}, {}, {}},
        {"shell-document-handler-clears-signal", {PROBE_BINARY}, {}, clears_signal},
    };
    for (const Case &c : documents) {
        std::string desktop_root = root + "/desktop-" + c.name;
        RunOptions desktop;
        use_desktop_below(desktop_root, desktop);
        install_desktop(desktop_root, {{"tovik-probe", c.arguments[0] + " %f", "text/plain;"}},
                        {"text/plain=tovik-probe.desktop"});
        std::vector<std::string> environment = c.extra;
        for (const auto &[variable, value] : desktop.set_env) {
            environment.push_back(variable + "=" + value);
        }
        std::string document = root + "/" + marker_of(c.name) + "txt";
        write_file(document, "text\n");
        const std::vector<std::string> open_document{"/wait", windows_form(document)};
        const int document_spread_us = 2 * whole_run_us(open_document, environment);
        cases.push_back(c);
        figures.push_back(std::async(std::launch::async, [=, this] {
            return kill_runs(c.name, open_document, RUNS, document_spread_us, environment);
        }));
    }
    int started = 0;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        KillFigures outcome = figures[i].get();
        EXPECT_EQ(outcome.survivors, 0U) << cases[i].name;
        started += outcome.started;
    }
    // The delays reach past the start of the children.
    EXPECT_GT(started, 0);
}

// The children of `pid` other than `child`: the job's watcher.
std::vector<long> other_children(long pid, long child) {
    std::string id = std::to_string(pid);
    std::istringstream children(read_file("/proc/" + id + "/task/" + id + "/children"));
    std::vector<long> others;
    for (long each = 0; children >> each;) {
        if (each != child) {
            others.push_back(each);
        }
    }
    return others;
}

// A kill by the command's name ends the command, never the job's watcher:
// the child that dropped the parent-death signal dies with the command.
// The command is a copy of its own name, so that nothing else is hit.
TEST_F(KillOnClose, AKillByNameLeavesNoChildBehind) {
    std::string setuid_probe = set_user_id_probe();
    std::string name = "tvk" + std::to_string(getpid() % 100000);
    std::string command_copy = root + "/" + name;
    std::filesystem::copy_file(TOVIK_BINARY, command_copy);
    const std::vector<std::vector<std::string>> kills{
        {"killall", "-s", "TERM", name},
        {"killall", "-s", "KILL", name},
        {"pkill", name},
        {"pkill", "-KILL", name},
        {"pkill", "-f", name},
        {"pkill", "-KILL", "-f", name},
    };
    for (const std::vector<std::string> &kill_by_name : kills) {
        std::string report = root + "/report";
        std::filesystem::remove(report);
        pid_t command = start({command_copy, "/wait", "/b", windows_form(setuid_probe)},
                              {"PROBE_REPORT=" + report, "PROBE_SLEEP_MS=20000"});
        ASSERT_TRUE(wait_for_file(report));
        long child = read_probe_report(report).pid;
        ASSERT_TRUE(becomes_true([&] { return other_children(command, child).size() == 1; }));
        long watcher = other_children(command, child)[0];
        int status = 0;
        waitpid(start(kill_by_name, {}), &status, 0);
        const std::string &how = kill_by_name[kill_by_name.size() - 2];
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << kill_by_name[0] << how;
        waitpid(command, nullptr, 0);
        EXPECT_TRUE(ends_within(child, 1000)) << kill_by_name[0] << " " << how;
        EXPECT_TRUE(ends_within(watcher, 1000)) << kill_by_name[0] << " " << how;
        end_process(child);
    }
}

// Starts a waiting command whose child sleeps, with its report below
// `root`; once the child and the job's watcher are there, gives the
// child's report and the watcher (-1 when none came).
std::future<RunResult> start_waiting(const std::string &root, ProbeReport &child, long &watcher) {
    std::string report = root + "/report";
    RunOptions options;
    options.set_env = {{"PROBE_REPORT", report}, {"PROBE_SLEEP_MS", "20000"}, {"LC_ALL", "C"}};
    options.unset_env = {"LANG", "LC_MESSAGES", "LANGUAGE", "ZAROZAZUD"};
    options.timeout_ms = 10000;
    std::future<RunResult> run = std::async(std::launch::async, [options] {
        return run_tovik({"/wait", "/b", PROBE}, options);
    });
    watcher = -1;
    if (wait_for_file(report)) {
        child = read_probe_report(report);
        becomes_true([&] { return other_children(child.ppid, child.pid).size() == 1; });
        std::vector<long> others = other_children(child.ppid, child.pid);
        watcher = others.size() == 1 ? others[0] : -1;
    }
    return run;
}

// A watcher killed by its own pid: the command ends its child and says so.
TEST_F(KillOnClose, ACommandWhoseWatcherIsKilledEndsItsChild) {
    ProbeReport child;
    long watcher = -1;
    std::future<RunResult> run = start_waiting(root, child, watcher);
    ASSERT_GT(watcher, 0);
    kill(static_cast<pid_t>(watcher), SIGKILL);
    RunResult result = run.get();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, LAUNCH_FAILED + "The process ended unexpectedly.\n");
    EXPECT_TRUE(ends_within(child.pid, 1000));
    end_process(child.pid);
}

// The watcher holds none of the command's standard streams: a reader of
// the command's output sees its end when the command ends, not when the
// watcher does.
TEST_F(KillOnClose, TheWatcherKeepsNoneOfTheCommandsStreams) {
    ProbeReport child;
    long watcher = -1;
    std::future<RunResult> run = start_waiting(root, child, watcher);
    ASSERT_GT(watcher, 0);
    for (int stream = 0; stream <= 2; ++stream) {
        std::error_code error;
        EXPECT_EQ(std::filesystem::read_symlink(
                      "/proc/" + std::to_string(watcher) + "/fd/" + std::to_string(stream), error),
                  "/dev/null")
            << stream;
    }
    kill(static_cast<pid_t>(child.pid), SIGKILL);
    run.get();
}

// No room for the job's watcher, or for what the start of the child needs
// once the watcher is there: the command launches nothing and says why.
TEST_F(KillOnClose, WithoutRoomForTheWatcherNothingIsLaunched) {
    // A user of its own, whose only process is the command: RLIMIT_NPROC
    // does not hold back root.
    OtherUser user(root);
    auto script_in = [](const std::string &folder, const std::string &probe) {
        std::string script = folder + "/run-probe";
        write_file(script, "#!/bin/sh\nexec " + probe + " \"$@\"\n", 0755);
        return windows_form(script);
    };
    const std::string script = script_in(root, PROBE_BINARY);
    const std::string user_script = script_in(user.folder(), user.probe());
    const std::string no_process = LAUNCH_FAILED + "No further process can be started now.\n";
    const std::string no_descriptor =
        LAUNCH_FAILED + "Too many files are open to open another one.\n";
    auto with_limit = [](std::vector<std::string> prefix, const std::string &limit,
                         const std::string &command, const std::string &target) {
        prefix.insert(prefix.end(), {"prlimit", limit, "--", command, "/wait", "/b", target});
        return prefix;
    };
    struct Case {
        std::vector<std::string> argv;
        std::string out;
    };
    const std::string user_probe = windows_form(user.probe());
    const Case cases[] = {
        {with_limit(user.runner(), "--nproc=1", user.tovik(), user_probe), no_process},
        {with_limit(user.runner(), "--nproc=1", user.tovik(), user_script), no_process},
        // The job's pipe, then its channel to the watcher, the examined
        // image that is executed, then the child's own pipe and pidfd.
        {with_limit({}, "--nofile=4", TOVIK_BINARY, PROBE), no_descriptor},
        {with_limit({}, "--nofile=5", TOVIK_BINARY, PROBE), no_descriptor},
        {with_limit({}, "--nofile=6", TOVIK_BINARY, PROBE), no_descriptor},
        {with_limit({}, "--nofile=7", TOVIK_BINARY, PROBE), no_descriptor},
        {with_limit({}, "--nofile=8", TOVIK_BINARY, PROBE), no_descriptor},
        {with_limit({}, "--nofile=4", TOVIK_BINARY, script), no_descriptor},
    };
    std::string report = root + "/report";
    std::string output = root + "/output";
    // The leak check at the end would need a process of its own.
    const std::vector<std::string> environment{"PROBE_REPORT=" + report, "LC_ALL=C",
                                               "ASAN_OPTIONS=detect_leaks=0"};
    for (const Case &c : cases) {
        int status = 0;
        waitpid(start(c.argv, environment, output), &status, 0);
        // prlimit's option, which names the limit.
        const std::string &limit = c.argv[c.argv.size() - 6];
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
            << limit << " " << c.argv.back() << ": " << status;
        EXPECT_EQ(read_file(output), c.out) << limit << " " << c.argv.back();
        EXPECT_FALSE(file_exists(report)) << limit << " " << c.argv.back();
    }
}

// A waited child executes its program only once resumed: an exec that
// fails then is still the launch's failure, with the same message as
// without the wait.
TEST_F(KillOnClose, AHeldChildThatCannotExecuteFailsAsAnyLaunch) {
    std::string no_loader = root + "/no-loader";
    ASSERT_TRUE(write_probe_without_loader(no_loader));
    // An image open for writing cannot be executed.
    std::string busy = root + "/busy";
    std::filesystem::copy_file(PROBE_BINARY, busy);
    int writer = open(busy.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    struct Case {
        std::string file;
        std::string expected;
    };
    const Case cases[] = {
        {windows_form(no_loader),
         windows_form(no_loader) + " is not a valid application for this system."},
        {windows_form(busy), "Access to " + windows_form(busy) + " is denied."},
    };
    RunOptions options;
    std::string report = root + "/report";
    options.set_env = {{"PROBE_REPORT", report}, {"LC_ALL", "C"}};
    options.unset_env = {"LANG", "LC_MESSAGES", "PATHEXT", "ZAROZAZUD"};
    for (const Case &c : cases) {
        RunResult started = run_tovik({c.file}, options);
        RunResult waited = run_tovik({"/wait", c.file}, options);
        EXPECT_EQ(started.exit_code, 1) << c.file;
        EXPECT_EQ(waited.exit_code, 1) << c.file;
        EXPECT_EQ(started.out, LAUNCH_FAILED + c.expected + "\n");
        EXPECT_EQ(waited.out, started.out) << c.file;
        EXPECT_FALSE(file_exists(report)) << c.file;
    }
    close(writer);
}

} // namespace
