// The fatal functions: what they print, what they record, how they end.
#include "messages/messages.h"
#include "tests/support/message_texts.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

// Called inside the child of a death test, so the test runner's own output stays where it was.
// O_TRUNC empties the file each time, which lets one path serve each case in turn. After dup2
// standard output has its own descriptor, so closing fd leaves it open.
void redirect_stdout(const std::string &path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

// The expected text comes from the 0x0409 (US English) table itself, so rewording a message there
// needs no change here.
std::string english(UINT id) {
    return utf8_of(table_text(0x0409, id));
}

// A fatal end, what it writes on standard output, and its record.
struct FatalCase {
    const char *name;
    void (*end)();
    std::string out;
    const char *record; // a pattern of standard error
};

// The list is built on the first call, not while static objects are being set up, since english()
// has to read the message table for it.
const std::vector<FatalCase> &fatal_cases() {
    static const std::vector<FatalCase> cases = {
        {"a missing id writes nothing", [] { fatal_string(999); }, "",
         "err:tovik:fatal_string LoadString failed, error [0-9]+\n"},
        {"an unknown error ends after the colon", [] { fatal_string_error(0x7777, u"x"); },
         english(MSG_LAUNCH_FAILED) + ": ", "err:tovik:fatal_error FormatMessage failed\n"},
        {"a known error ends with one line feed",
         [] { fatal_string_error(ERROR_OUTOFMEMORY, u"big.exe"); },
         english(MSG_LAUNCH_FAILED) + ": There is not enough memory to finish this operation.\n",
         "^$"},
    };
    return cases;
}

TEST(FatalStringDeathTest, WhatEachEndWritesAndRecords) {
    ScratchFolder scratch;
    std::string out = scratch.path() + "/out";
    for (const FatalCase &c : fatal_cases()) {
        EXPECT_EXIT(
            {
                redirect_stdout(out);
                setenv("LC_ALL", "C", 1);
                c.end();
            },
            testing::ExitedWithCode(1), c.record)
            << c.name;
        // EXPECT_EXIT has waited for the child to end, so the file is complete by now.
        EXPECT_EQ(read_file(out), c.out) << c.name;
    }
}

TEST(FatalStringDeathTest, ClassErrOffWritesNoRecord) {
    // A fresh process, so that the trace configuration is read anew.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Set in the parent because the threadsafe style starts the test program again, and that new
    // process inherits the environment.
    setenv("ZAROZAZUD", "err-tovik", 1);
    for (const FatalCase &c : fatal_cases()) {
        EXPECT_EXIT(
            {
                redirect_stdout("/dev/null");
                c.end();
            },
            testing::ExitedWithCode(1), "^$")
            << c.name;
    }
    unsetenv("ZAROZAZUD");
    GTEST_FLAG_SET(death_test_style, "fast");
}

} // namespace
