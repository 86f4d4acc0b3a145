// What the message functions hand to the console services: no call for an
// empty text, and one conversion and write per piece of a failure report.
#include "messages/messages.h"
#include "platform/linux/runtime/windows_extras.h"
#include "tests/double/recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Runs the message functions against the recording double and checks which services they reached
// and which bytes came out. Setup replaces the shared recording before each test and fixes the
// locale, so neither earlier calls nor the user's language affect the checks.
class Output : public ::testing::Test {
  protected:
    void SetUp() override {
        recording = Recording{};
        setenv("LC_ALL", "en_US.UTF-8", 1);
        unsetenv("LANGUAGE");
    }

    static long count(const char *service) {
        return std::count(recording.calls.begin(), recording.calls.end(), service);
    }
};

TEST_F(Output, AnEmptyTextCallsNoService) {
    write_output(u"");
    EXPECT_TRUE(recording.calls.empty());
}

TEST_F(Output, OutsideAConsoleTheTextIsConvertedAndWritten) {
    // Five UTF-16 units become seven UTF-8 bytes here, as ü and ß take two bytes each.
    write_output(u"gr\u00fc\u00df\n");
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"WriteConsoleW", "WriteFile"}));
    EXPECT_EQ(recording.output, "gr\xc3\xbc\xc3\x9f\n");
}

TEST_F(Output, AFailureReportIsWrittenInFourPieces) {
    try {
        fatal_string_error(ERROR_FILE_NOT_FOUND, u"x.txt");
    } catch (const ProcessExit &exit) {
        EXPECT_EQ(exit.exit_code, 1U);
    }
    EXPECT_EQ(count("WriteFile"), 4);
    EXPECT_EQ(count("WriteConsoleW"), 4);
    // A reverse search started at position 0 can only match there, so this checks the beginning of
    // the output.
    EXPECT_EQ(recording.output.rfind("Application could not be started", 0), 0U);
    EXPECT_NE(recording.output.find("\nShellExecuteEx failed: "), std::string::npos);
    EXPECT_EQ(recording.output.back(), '\n');
}

} // namespace
