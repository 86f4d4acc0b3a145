// Runs a piece of trace code in a forked child, since the trace state
// (configuration, resolved flags, open line) is settled once per process.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

struct ChildRun {
    std::string value; // what the body returned
    std::string err;   // what the child wrote to standard error
    int status;        // the child's wait status
};

inline std::string read_whole(std::FILE *file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    return text;
}

// The body runs with its standard error captured; the child ends through
// exit, so the leak checker of the sanitizer build looks at it too.
inline ChildRun run_in_child(const std::function<std::string()> &body) {
    std::FILE *value_file = std::tmpfile();
    std::FILE *err_file = std::tmpfile();
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        dup2(fileno(err_file), STDERR_FILENO);
        std::string value = body();
        std::fwrite(value.data(), 1, value.size(), value_file);
        std::fflush(nullptr);
        std::exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ChildRun run = {read_whole(value_file), read_whole(err_file), status};
    std::fclose(value_file);
    std::fclose(err_file);
    return run;
}

// The child's result when it ended cleanly; a failure otherwise.
inline std::string child_value(const std::function<std::string()> &body) {
    ChildRun run = run_in_child(body);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.err;
    return run.value;
}
