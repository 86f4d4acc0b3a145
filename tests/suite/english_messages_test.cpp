// What the built command prints for a user whose language is English: the
// usage text and a failed launch with the system's reason.
#include "tests/suite/usage_text.h"
#include "tests/support/driver.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;

// English on Linux by its locale; on Windows the table of the user's
// display language, that language without its region, else English (United
// States): a runner whose language has a table of its own reads that one.
class Messages : public testing::Test {
  protected:
    ScratchFolder scratch;
    std::string folder = scratch.path();
    RunOptions options;

    void SetUp() override {
        if (!messages_in_english_us()) {
            GTEST_SKIP() << "the messages here are not in English (United States)";
        }
        options.set_env["LANG"] = "en_US.UTF-8";
        options.unset_env = {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANGUAGE", "ZAROZAZUD"};
        options.cwd = folder;
    }
};

TEST_F(Messages, FailedLaunchInEnglish) {
    struct Row {
        std::string target;
        std::uint32_t error;
    };
    const Row rows[] = {
        {"tovik_no_such_program", ERROR_FILE_NOT_FOUND},
        {"no/such/prog", ERROR_PATH_NOT_FOUND},
        {"gr\xc3\xbc\xc3\x9f/\xff", ERROR_PATH_NOT_FOUND},
    };
    for (const Row &row : rows) {
        RunResult run = run_tovik({row.target}, options);
        EXPECT_EQ(run.exit_code, 1) << row.target;
        EXPECT_EQ(run.out, LAUNCH_FAILED + system_reason(row.error, row.target) + "\n")
            << row.target;
        EXPECT_EQ(run.err, "") << row.target;
    }
}

// The text fits a console of 80 columns without a wrap, and ends its last
// line once.
TEST_F(Messages, UsageInEnglishIsTheFixedText) {
    for (std::size_t start = 0, end = 0; start < USAGE_IN_ENGLISH.size(); start = end + 1) {
        end = USAGE_IN_ENGLISH.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LT(end - start, 80u) << USAGE_IN_ENGLISH.substr(start, end - start);
    }
    ASSERT_NE(USAGE_IN_ENGLISH.substr(USAGE_IN_ENGLISH.size() - 2), "\n\n");
    RunResult run = run_tovik({"/?"}, options);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, USAGE_IN_ENGLISH);
    EXPECT_EQ(run.err, "");
}

} // namespace
