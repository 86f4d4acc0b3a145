// Runs a piece of trace code in a fresh process of the test binary, since
// the trace state (configuration, resolved flags, open line) is settled once
// per process: a forked child would start from whatever an earlier test of
// the same process settled, so a case would pass only when it ran first.
#pragma once

#include "tests/support/driver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>

struct ChildRun {
    std::string value; // what the body returned
    std::string err;   // what the child wrote to standard error
    int status;        // the child's wait status
};

// Where the fresh process finds the folder of the run that started it.
constexpr char CHILD_FOLDER_VARIABLE[] = "TOVIK_TRACE_CHILD_FOLDER";

// The body runs with its standard error captured, in a process that
// executes the binary anew and runs this test up to this call (the
// "threadsafe" style of death tests), so it starts from the trace state of
// a process that has just begun. The child ends through exit, so the leak
// checker of the sanitizer build looks at it too.
inline ChildRun run_in_child(const std::function<std::string()> &body) {
    // In the fresh process the earlier calls of the test are skipped, and
    // this one writes into the folder of the run that started it.
    std::optional<ScratchFolder> own;
    const char *given = std::getenv(CHILD_FOLDER_VARIABLE);
    if (given == nullptr) {
        own.emplace();
        setenv(CHILD_FOLDER_VARIABLE, own->path().c_str(), 1);
    }
    const std::string folder = given != nullptr ? given : own->path();
    const std::string value_file = folder + "/value";
    const std::string err_file = folder + "/err";
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int status = -1;
    EXPECT_EXIT(
        {
            int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            dup2(err, STDERR_FILENO);
            close(err);
            write_file(value_file, body(), 0600);
            std::exit(0);
        },
        [&status](int child_status) {
            status = child_status;
            return true;
        },
        "");
    GTEST_FLAG_SET(death_test_style, style);
    if (own) {
        unsetenv(CHILD_FOLDER_VARIABLE);
    }
    return {read_file(value_file), read_file(err_file), status};
}

// The child's result when it ended cleanly; a failure otherwise.
inline std::string child_value(const std::function<std::string()> &body) {
    ChildRun run = run_in_child(body);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.err;
    return run.value;
}
