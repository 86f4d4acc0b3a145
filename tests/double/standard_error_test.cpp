// Standard error as a runtime that fully buffers it when it is redirected
// (the Windows runtime does), in a process that ends through an
// ExitProcess that flushes no stream: a trace record must reach the file
// before the end.
#include "launcher/entry.h"
#include "tests/double/recording.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

UINT exit_code = 0;

void run_with_a_buffered_standard_error() {
    static char buffer[BUFSIZ];
    std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
    WCHAR program[] = u"tovik";
    WCHAR option[] = u"/nosuchoption";
    WCHAR *argv[] = {program, option, nullptr};
    WCHAR *environment[] = {nullptr};
    try {
        wmain(2, argv, environment);
    } catch (const ProcessExit &exit) {
        exit_code = exit.exit_code;
    }
}

TEST(StandardError, ARecordIsWrittenBeforeTheCommandEnds) {
    recording = Recording{};
    std::string written = standard_error_of(run_with_a_buffered_standard_error);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    EXPECT_EQ(exit_code, 1U);
    EXPECT_NE(written.find("err:tovik:parse_command_line Unknown option 'L\"/nosuchoption\"'"),
              std::string::npos)
        << written;
}

} // namespace
