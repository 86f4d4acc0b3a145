// The fatal functions: what they print, what they record, how they end.
#include "messages/messages.h"
#include "tests/support/message_texts.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

void redirect_stdout(const std::string &path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

std::string english(UINT id) {
    return utf8_of(table_text(0x0409, id));
}

TEST(FatalStringDeathTest, MissingIdWritesNothingAndReportsTheError) {
    ScratchFolder scratch;
    std::string out = scratch.path() + "/out";
    EXPECT_EXIT(
        {
            redirect_stdout(out);
            setenv("LC_ALL", "C", 1);
            fatal_string(999);
        },
        testing::ExitedWithCode(1), "err:tovik:fatal_string LoadString failed, error [0-9]+\n");
    EXPECT_EQ(read_file(out), "");
}

TEST(FatalStringDeathTest, UnknownErrorEndsAfterTheColon) {
    ScratchFolder scratch;
    std::string out = scratch.path() + "/out";
    EXPECT_EXIT(
        {
            redirect_stdout(out);
            setenv("LC_ALL", "C", 1);
            fatal_string_error(0x7777, u"x");
        },
        testing::ExitedWithCode(1), "err:tovik:fatal_error FormatMessage failed\n");
    EXPECT_EQ(read_file(out), english(MSG_LAUNCH_FAILED) + ": ");
}

TEST(FatalStringDeathTest, KnownErrorEndsWithOneLineFeed) {
    ScratchFolder scratch;
    std::string out = scratch.path() + "/out";
    EXPECT_EXIT(
        {
            redirect_stdout(out);
            setenv("LC_ALL", "C", 1);
            fatal_string_error(ERROR_OUTOFMEMORY, u"big.exe");
        },
        testing::ExitedWithCode(1), "^$");
    EXPECT_EQ(read_file(out), english(MSG_LAUNCH_FAILED) +
                                  ": There is not enough memory to finish this operation.\n");
}

TEST(FatalStringDeathTest, ClassErrOffWritesNoRecord) {
    // A fresh process, so that the trace configuration is read anew.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("ZAROZAZUD", "err-tovik", 1);
    EXPECT_EXIT(
        {
            redirect_stdout("/dev/null");
            fatal_string_error(0x7777, u"x");
        },
        testing::ExitedWithCode(1), "^$");
    EXPECT_EXIT(
        {
            redirect_stdout("/dev/null");
            fatal_string(999);
        },
        testing::ExitedWithCode(1), "^$");
    unsetenv("ZAROZAZUD");
    GTEST_FLAG_SET(death_test_style, "fast");
}

} // namespace
