// Helpers of the end-to-end tests of the direct route and the wait.
#pragma once

#include "tests/suite/probe_run.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
