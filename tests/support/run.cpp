/*
 * Starts programs with posix_spawn, gathers their output and exit status, and gives tests the
 * Linux forms of paths, process checks and system texts. A foreground run builds its environment,
 * connects pipes, spawns, reads both outputs until they close or the deadline passes, then reaps
 * the child. A background run is split: start_tovik returns a handle, and finish_run must later be
 * called to reap that process, after kill_run if it would not end by itself. The process checks
 * read /proc rather than waiting, so they also work on processes that are not children of the
 * test.
 */
#include "tests/support/run.h"

#include "platform/linux/text/utf.h"
#include "tests/support/message_texts.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char **environ;

namespace {

// Inherited variables come first, then removals, then settings, so a name in both unset_env and
// set_env ends up set. The map keeps one entry per name.
std::vector<std::string> build_environment(const RunOptions &options) {
    std::map<std::string, std::string> variables;
    if (!options.clear_env) {
        for (char **entry = environ; *entry != nullptr; ++entry) {
            std::string text = *entry;
            // The first '=' splits the entry, so "A=b=c" is the name A with the value "b=c".
            std::size_t equals = text.find('=');
            if (equals != std::string::npos) {
                variables[text.substr(0, equals)] = text.substr(equals + 1);
            }
        }
    }
    for (const std::string &name : options.unset_env) {
        variables.erase(name);
    }
    for (const auto &[name, value] : options.set_env) {
        variables[name] = value;
    }
    std::vector<std::string> result;
    for (const auto &[name, value] : variables) {
        result.push_back(name + "=" + value);
    }
    return result;
}

// Does a single read, after poll has reported the descriptor, so it does not block. End of file or
// an error closes the stream; EINTR leaves it open for the next round.
void drain(int fd, std::string &into, bool &open) {
    char buffer[65536];
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count > 0) {
        into.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
        open = false;
    }
}

} // namespace

// The result holds only while `strings` is neither changed nor destroyed, since it borrows each
// string's buffer.
std::vector<char *> pointers(std::vector<std::string> &strings) {
    std::vector<char *> result;
    for (std::string &text : strings) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

pid_t start_in_background(std::vector<std::string> argv, char *const *environment,
                          const std::string &output, const std::string &cwd) {
    std::vector<char *> arguments = pointers(argv);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added, so a relative `output` is opened inside `cwd`.
    if (!cwd.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    int error =
        posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, arguments.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number directly, and no child has pid 0, so 0 can stand for
    // failure.
    return error == 0 ? pid : 0;
}

RunResult run_command(const std::vector<std::string> &argv, const RunOptions &options) {
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = build_environment(options);
    std::vector<char *> argument_pointers = pointers(arguments);
    std::vector<char *> environment_pointers = pointers(environment);

    int out_pipe[2], err_pipe[2], in_pipe[2];
    // dup2 clears O_CLOEXEC on the child's copies only. Without the flag the child would inherit
    // the write end of its own input pipe and never see end of input.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0 ||
        pipe2(in_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.input) {
        posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    // With one_stream both outputs share a pipe in the order written, and result.err stays empty.
    posix_spawn_file_actions_adddup2(&actions, options.one_stream ? out_pipe[1] : err_pipe[1], 2);
    if (!options.cwd.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    }
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, arguments[0].c_str(), &actions, nullptr,
                               argument_pointers.data(), environment_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copies of the child's ends, or reading the outputs would never
    // reach end of file.
    close(out_pipe[1]);
    close(err_pipe[1]);
    close(in_pipe[0]);
    if (spawned != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        close(in_pipe[1]);
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(spawned));
    }
    if (options.input) {
        // A child that exits without reading its input would otherwise end the test process by
        // SIGPIPE.
        signal(SIGPIPE, SIG_IGN);
        (void)!write(in_pipe[1], options.input->data(), options.input->size());
    }
    close(in_pipe[1]);

    RunResult result{-1, {}, {}};
    bool out_open = true, err_open = true;
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeout_ms);
    while (out_open || err_open) {
        // poll skips a negative descriptor and zeroes its revents. A finished stream left in the
        // set would report its hang-up at once on every round.
        pollfd fds[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                         {err_open ? err_pipe[0] : -1, POLLIN, 0}};
        // The wait is at most 100 ms, so the deadline is checked even while the child prints
        // nothing.
        int ready = poll(fds, 2, 100);
        if (ready > 0) {
            // Any event counts, because a closed pipe may report POLLHUP without POLLIN and drain
            // must still see the end.
            if (fds[0].revents != 0) {
                drain(out_pipe[0], result.out, out_open);
            }
            if (fds[1].revents != 0) {
                drain(err_pipe[0], result.err, err_open);
            }
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // Output read so far is kept. A child ended by this signal gives 128 + 9 = 137 as its
            // exit code.
            kill(pid, SIGKILL);
            break;
        }
    }
    close(out_pipe[0]);
    close(err_pipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::size_t command_line_units() {
    return SIZE_MAX;
}

RunResult run_tovik(const std::vector<std::string> &arguments, const RunOptions &options) {
    std::vector<std::string> argv{TOVIK_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_command(argv, options);
}

// Of the options, only the environment and cwd take effect here; input and timeout_ms are not
// read.
BackgroundRun start_tovik(const std::vector<std::string> &arguments, const RunOptions &options) {
    std::vector<std::string> argv{TOVIK_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = build_environment(options);
    // The temporary pointer vector lives until the call returns, and the strings it points into
    // are held by `environment`.
    pid_t pid = start_in_background(argv, pointers(environment).data(), "/dev/null", options.cwd);
    if (pid == 0) {
        throw std::runtime_error("cannot start " + argv[0]);
    }
    return {pid, 0};
}

// Only sends the signal; the process stays a zombie until finish_run reaps it.
void kill_run(const BackgroundRun &run) {
    kill(static_cast<pid_t>(run.pid), SIGKILL);
}

int finish_run(const BackgroundRun &run) {
    int status = 0;
    while (waitpid(static_cast<pid_t>(run.pid), &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Gone, or a zombie that nobody has reaped yet.
bool process_ended(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    // The name stands in parentheses and may itself hold ')' or blanks, so the last ')' is sought.
    // In "7 (a) b) Z 1" it is at index 7, and the state 'Z' at 7 + 2 = 9.
    std::size_t end_of_name = line.rfind(')');
    return end_of_name == std::string::npos || line.substr(end_of_name + 2, 1) == "Z";
}

void end_process(long pid) {
    // kill reads 0 or a negative pid as a group of processes, so those values must not reach it.
    if (pid > 0 && !process_ended(pid)) {
        kill(static_cast<pid_t>(pid), SIGKILL);
    }
}

bool has_two_children(long pid) {
    std::string id = std::to_string(pid);
    // The file lists the children of one thread, here the main one, as pids with blanks between:
    // "812 815" counts as 2.
    std::istringstream children(read_file("/proc/" + id + "/task/" + id + "/children"));
    std::size_t count = 0;
    for (long child = 0; children >> child;) {
        ++count;
    }
    return count == 2;
}

// The child enters the job before it executes; the job is held once the
// watcher is there beside it.
bool job_holds(const ProbeReport &report) {
    // The probe and the watcher are siblings, so the parent's pid is asked about, not the probe's
    // own.
    return becomes_true([&] { return has_two_children(report.ppid); });
}

bool others_may_reach(const std::string &path) {
    // For /tmp/a/b this checks /tmp/a/b, /tmp/a and /tmp; the root itself is not checked. A folder
    // that cannot be examined counts as closed.
    for (std::filesystem::path folder = std::filesystem::absolute(path);
         folder != folder.root_path(); folder = folder.parent_path()) {
        struct stat status {};
        if (stat(folder.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) {
            return false;
        }
    }
    return true;
}

std::string make_temp_dir() {
    const char *base = std::getenv("TMPDIR");
    bool usable = base != nullptr && base[0] != 0 && others_may_reach(base);
    std::string pattern = std::string(usable ? base : "/tmp") + "/tovik-test-XXXXXX";
    // mkdtemp replaces the X's in place, so `pattern` then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    // Symbolic links are resolved so that the path equals what a process running there gets as its
    // working directory.
    return std::filesystem::canonical(pattern).string();
}

// "/tmp/a" becomes "Z:\tmp\a". The path must be absolute, as the drive is simply put in front.
std::string windows_form(std::string unix_path) {
    for (char &byte : unix_path) {
        byte = byte == '/' ? '\\' : byte;
    }
    return "Z:" + unix_path;
}

std::string probe_file() {
    return PROBE_BINARY;
}

std::string target_form(const std::string &path) {
    return windows_form(path);
}

std::string program_file(const std::string &name) {
    return name;
}

std::string path_in(const std::string &folder, const std::string &name) {
    return folder + "/" + name;
}

std::string path_list(const std::vector<std::string> &folders) {
    std::string list;
    for (const std::string &folder : folders) {
        // The separator goes before each folder once the list has text: "/a" and "/b" give
        // "/a:/b", and no folders give an empty list.
        list += (list.empty() ? "" : ":") + folder;
    }
    return list;
}

// The layer's own English text, as a user whose locale is English reads it.
std::string system_reason(std::uint32_t error, const std::string &file) {
    // The table's text still has its insert as written; `file` takes that place before the result
    // is turned into bytes.
    return bytes_from_utf16(expand_first_insert(table_system_text(LANGID_ENGLISH_US, error),
                                                utf16_from_bytes(file).c_str()));
}

bool is_out_of_memory_message(const std::string &out) {
    // The whole output must match, prefix and final newline included, so any extra text makes this
    // false.
    return out == LAUNCH_FAILED + "There is not enough memory to finish this operation.\n" ||
           out == LAUNCH_FAILED + "The system has too little memory for this command.\n";
}

// The cases set an English locale.
bool messages_in_english_us() {
    return true;
}
