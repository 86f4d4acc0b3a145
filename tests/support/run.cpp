#include "tests/support/run.h"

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

std::vector<std::string> build_environment(const RunOptions &options) {
    std::map<std::string, std::string> variables;
    if (!options.clear_env) {
        for (char **entry = environ; *entry != nullptr; ++entry) {
            std::string text = *entry;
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

void drain(int fd, std::string &into, bool &open) {
    char buffer[65536];
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count > 0) {
        into.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
        open = false;
    }
}

std::string hex_decode(const std::string &hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

} // namespace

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
    return error == 0 ? pid : 0;
}

RunResult run_command(const std::vector<std::string> &argv, const RunOptions &options) {
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = build_environment(options);
    std::vector<char *> argument_pointers = pointers(arguments);
    std::vector<char *> environment_pointers = pointers(environment);

    int out_pipe[2], err_pipe[2], in_pipe[2];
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
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    if (!options.cwd.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    }
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, arguments[0].c_str(), &actions, nullptr,
                               argument_pointers.data(), environment_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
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
        signal(SIGPIPE, SIG_IGN);
        (void)!write(in_pipe[1], options.input->data(), options.input->size());
    }
    close(in_pipe[1]);

    RunResult result{-1, {}, {}};
    bool out_open = true, err_open = true;
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeout_ms);
    while (out_open || err_open) {
        pollfd fds[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                         {err_open ? err_pipe[0] : -1, POLLIN, 0}};
        int ready = poll(fds, 2, 100);
        if (ready > 0) {
            if (fds[0].revents != 0) {
                drain(out_pipe[0], result.out, out_open);
            }
            if (fds[1].revents != 0) {
                drain(err_pipe[0], result.err, err_open);
            }
        }
        if (std::chrono::steady_clock::now() > deadline) {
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

RunResult run_tovik(const std::vector<std::string> &arguments, const RunOptions &options) {
    std::vector<std::string> argv{TOVIK_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_command(argv, options);
}

bool others_may_reach(const std::string &path) {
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
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

void write_file(const std::string &path, const std::string &content, unsigned mode) {
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << content;
    }
    chmod(path.c_str(), mode);
}

std::string read_file(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

bool file_exists(const std::string &path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

bool wait_for_file(const std::string &path, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!file_exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

ProbeReport read_probe_report(const std::string &path) {
    ProbeReport report;
    std::istringstream lines(read_file(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t equals = line.find('=');
        std::string key = line.substr(0, equals);
        std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
        if (key == "arg") {
            report.args.push_back(hex_decode(value));
        } else if (key == "env") {
            report.env.push_back(hex_decode(value));
        } else if (key == "cwd") {
            report.cwd = value;
        } else if (key == "name") {
            report.name = value;
        } else if (key == "pid") {
            report.pid = std::stol(value);
        } else if (key == "ppid") {
            report.ppid = std::stol(value);
        } else if (key == "sid") {
            report.sid = std::stol(value);
        } else if (key == "pgid") {
            report.pgid = std::stol(value);
        } else if (key == "nice") {
            report.nice = std::stoi(value);
        } else if (key == "fds") {
            std::istringstream list(value);
            std::string fd;
            while (std::getline(list, fd, ',')) {
                report.fds.push_back(std::stoi(fd));
            }
        }
    }
    return report;
}

std::optional<std::string> probe_env(const ProbeReport &report, const std::string &name) {
    for (const std::string &entry : report.env) {
        if (entry.compare(0, name.size() + 1, name + "=") == 0) {
            return entry.substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

std::string windows_form(std::string unix_path) {
    for (char &byte : unix_path) {
        byte = byte == '/' ? '\\' : byte;
    }
    return "Z:" + unix_path;
}

const std::string LAUNCH_FAILED = "Application could not be started, or no application "
                                  "associated with the specified file.\nShellExecuteEx failed: ";

bool is_out_of_memory_message(const std::string &out) {
    return out == LAUNCH_FAILED + "There is not enough memory to finish this operation.\n" ||
           out == LAUNCH_FAILED + "The system has too little memory for this command.\n";
}

std::string utf8_of(const std::u16string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size()) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}
