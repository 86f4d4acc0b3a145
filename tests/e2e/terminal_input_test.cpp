// A child in a session of its own that nobody waits for reads /dev/null,
// not the terminal that the next program reads; one that is waited for
// keeps the terminal as its input.
#include "tests/e2e/direct_run.h"
#include "tests/support/terminal.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

extern char **environ;

namespace {

// What the standard input of the probe that `arguments` start is, with
// the command's standard input on a terminal.
std::string probe_input_on_terminal(const std::vector<std::string> &arguments,
                                    const std::string &report) {
    auto [master, slave] = open_raw_terminal();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, slave, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> strings{TOVIK_BINARY};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv = pointers(strings);
    std::vector<std::string> variables{"PROBE_REPORT=" + report, "PROBE_SLEEP_MS=20000"};
    std::vector<char *> envp;
    for (char **variable = environ; *variable != nullptr; ++variable) {
        envp.push_back(*variable);
    }
    for (std::string &text : variables) {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);
    pid_t command = 0;
    EXPECT_EQ(posix_spawn(&command, TOVIK_BINARY, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    std::string input;
    if (wait_for_file(report)) {
        long probe = read_probe_report(report).pid;
        std::error_code error;
        input = std::filesystem::read_symlink("/proc/" + std::to_string(probe) + "/fd/0", error)
                    .string();
        end_process(probe);
    }
    waitpid(command, nullptr, 0);
    std::string terminal = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(slave));
    close(slave);
    close(master);
    return input == terminal ? "the terminal" : input;
}

TEST(TerminalInput, OnlyAChildWithoutAWaitInASessionOfItsOwnLeavesTheTerminal) {
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
    };
    const Case cases[] = {
        {{PROBE}, "/dev/null"},
        {{"/wait", PROBE}, "the terminal"},
        {{"/b", PROBE}, "the terminal"},
        {{"/wait", "/b", PROBE}, "the terminal"},
    };
    ScratchFolder scratch;
    std::string root = scratch.path();
    int run = 0;
    for (const Case &c : cases) {
        std::string report = root + "/report-" + std::to_string(run++);
        EXPECT_EQ(probe_input_on_terminal(c.arguments, report), c.input) << c.arguments.front();
    }
}

} // namespace
