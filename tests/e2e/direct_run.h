// Helpers of the end-to-end tests of the direct route and the wait.
#pragma once

#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

inline const std::string PROBE = windows_form(PROBE_BINARY);

// A scratch folder that goes at the end, and options that have the probe
// write its report there.
class ProbeRun : public ::testing::Test {
  protected:
    std::string root = make_temp_dir();
    std::string report = root + "/report";
    RunOptions options;

    ProbeRun() {
        options.set_env = {{"PROBE_REPORT", report}, {"LC_ALL", "C"}};
    }

    void TearDown() override {
        std::filesystem::remove_all(root);
    }
};

// Writes at `path` a copy of the probe that names a loader that does not
// exist: a program that is there but cannot be executed. False when the
// probe names no loader to change.
inline bool write_probe_without_loader(const std::string &path) {
    std::string image = read_file(PROBE_BINARY);
    std::size_t at = image.find("/ld-linux");
    if (at == std::string::npos) {
        return false;
    }
    image[at + 1] = 'X';
    write_file(path, image, 0755);
    return true;
}

// Whether `pid` has ended: gone, or a zombie that nobody has reaped yet.
inline bool process_ended(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    std::size_t end_of_name = line.rfind(')');
    return end_of_name == std::string::npos || line.substr(end_of_name + 2, 1) == "Z";
}

// Whether `pid` ends within `timeout_ms`.
inline bool ends_within(long pid, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!process_ended(pid)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Whether `condition` holds within `timeout_ms`.
inline bool becomes_true(const std::function<bool()> &condition, int timeout_ms = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Ends a process that a test left running, by its id.
inline void end_process(long pid) {
    if (pid > 0 && !process_ended(pid)) {
        kill(static_cast<pid_t>(pid), SIGKILL);
    }
}

// The pid of the probe's grandchild, written into `path`; complete once the
// probe's report exists, since the probe writes it first.
inline long grandchild_pid(const std::string &path) {
    return std::stol("0" + read_file(path));
}

// The child and the job's watcher, once the job holds the child.
inline bool has_two_children(long pid) {
    std::string id = std::to_string(pid);
    std::istringstream children(read_file("/proc/" + id + "/task/" + id + "/children"));
    std::size_t count = 0;
    for (long child = 0; children >> child;) {
        ++count;
    }
    return count == 2;
}

// Whether `pid` ignores SIGINT, as the command does once it waits.
inline bool ignores_sigint(long pid) {
    std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigIgn:", 0) == 0) {
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1) & 1) != 0;
        }
    }
    return false;
}

extern char **environ;

// Starts `argv` with the environment plus `extra`, its output to `output`,
// and no descriptor beyond the standard ones: the limits of a run count
// them.
inline pid_t start(const std::vector<std::string> &argv, const std::vector<std::string> &extra,
                   const std::string &output = "/dev/null") {
    std::vector<char *> environment;
    for (char **variable = environ; *variable != nullptr; ++variable) {
        environment.push_back(*variable);
    }
    for (const std::string &variable : extra) {
        environment.push_back(const_cast<char *>(variable.c_str()));
    }
    environment.push_back(nullptr);
    pid_t pid = start_in_background(argv, environment.data(), output);
    EXPECT_NE(pid, 0);
    return pid;
}
