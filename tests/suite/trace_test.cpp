// What the built command writes to standard error under each "ZAROZAZUD".
#include "tests/support/driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>

namespace {

const char *const MISSING_PROGRAM = "tovik_trace_test_no_such_program";

RunResult run_configured(const std::optional<std::string> &configuration,
                         const std::vector<std::string> &arguments) {
    RunOptions options;
    // A search record holds PATH whole only while it is short; the user's
    // own may be of any length.
    options.set_env["PATH"] = std::filesystem::path(probe_file()).parent_path().string();
    if (configuration) {
        options.set_env["ZAROZAZUD"] = *configuration;
    } else {
        options.unset_env.push_back("ZAROZAZUD");
    }
    return run_tovik(arguments, options);
}

// Pieces of the patterns below. With pid on, the process's id comes before
// the thread's.
#define TICKS " *[0-9]+\\.[0-9]{3}:"
#define IDS "[0-9a-f]{4,}:[0-9a-f]{4,}:"
#define THREAD "[0-9a-f]{4,}:"
#define UNKNOWN_FOO "err:tovik:parse_command_line Unknown option 'L\"/foo\"'\n"
#define SEARCH "trace:tovik:search_path Searching in 'L\"[^\n]*\"' for 'L\"[^\n]*\"'\n"

struct Row {
    std::optional<std::string> configuration;
    std::vector<std::string> arguments;
    const char *err_pattern; // the whole of standard error
};

const Row ROWS[] = {
    {std::nullopt, {"/foo"}, "^" THREAD UNKNOWN_FOO "$"},
    {"", {"/foo"}, "^" THREAD UNKNOWN_FOO "$"},
    {"-tovik", {"/foo"}, "^$"},
    {"err-tovik", {"/foo"}, "^$"},
    {"trace+tovik", {"/foo"}, "^" THREAD UNKNOWN_FOO "$"},
    {"+timestamp,+pid", {"/foo"}, "^" TICKS IDS UNKNOWN_FOO "$"},
    {"trace+timestamp", {"/foo"}, "^" TICKS THREAD UNKNOWN_FOO "$"},
    {std::nullopt, {MISSING_PROGRAM}, "^$"},
    {"trace+tovik", {MISSING_PROGRAM}, "^" THREAD SEARCH "$"},
    {"-all,trace+tovik", {MISSING_PROGRAM}, "^" THREAD SEARCH "$"},
    {"trace+all", {MISSING_PROGRAM}, "^" TICKS IDS SEARCH "$"},
    {"+all", {MISSING_PROGRAM}, "^" TICKS IDS SEARCH "$"},
};

TEST(TraceEndToEnd, StandardErrorUnderEachConfiguration) {
    for (const Row &row : ROWS) {
        RunResult result = run_configured(row.configuration, row.arguments);
        std::string label = row.configuration.value_or("(unset)") + " " + row.arguments[0];
        EXPECT_TRUE(std::regex_search(result.err, std::regex(row.err_pattern))) << label << ":\n"
                                                                                << result.err;
        EXPECT_EQ(result.exit_code, 1) << label;
        // Trace bytes never reach standard output.
        EXPECT_EQ(result.out.find(":tovik:"), std::string::npos) << label << ":\n" << result.out;
    }
}

TEST(TraceEndToEnd, SearchRecordNamesTheFile) {
    RunResult result = run_configured("trace+tovik", {MISSING_PROGRAM});
    EXPECT_NE(result.err.find(std::string("' for 'L\"") + MISSING_PROGRAM + "\"'\n"),
              std::string::npos)
        << result.err;
}

// On one stream, as a file both go to, the record comes before the usage
// text that follows it, and ends in a line feed alone, as every line the
// command writes does (on Windows too, where the runtime's text mode would
// make it CR LF).
TEST(TraceEndToEnd, OnOneStreamTheRecordComesFirst) {
    RunOptions options;
    options.unset_env.push_back("ZAROZAZUD");
    options.set_env["LC_ALL"] = "C";
    options.one_stream = true;
    RunResult result = run_tovik({"/nosuchoption"}, options);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(std::regex_search(
        result.out,
        std::regex("^" THREAD "err:tovik:parse_command_line Unknown option 'L\"/nosuchoption\"'\n"
                   "Start a program")))
        << result.out;
    EXPECT_EQ(result.err, "");
}

} // namespace
