// The options on real runs: the usage text and its records, and options that
// reach the launched probe.
#include "tests/suite/usage_text.h"
#include "tests/support/driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

// English on Linux by the locale; on Windows by the user's display
// language, which the cases that compare texts look at first.
RunOptions english(std::map<std::string, std::string> extra = {}) {
    // LC_ALL is written after the caller's values are moved in, so it replaces one given in extra.
    // ZAROZAZUD goes into unset_env even when extra sets it; the rows below that carry a
    // configuration rely on the set value winning.
    RunOptions options;
    options.set_env = std::move(extra);
    options.set_env["LC_ALL"] = "en_US.UTF-8";
    options.unset_env.push_back("ZAROZAZUD");
    return options;
}

// One command line and what it must leave on standard error. A null configuration runs with
// ZAROZAZUD unset, so a row may leave that field out.
struct UsageRow {
    std::vector<std::string> arguments;
    std::string records; // standard error, thread ids left out
    const char *configuration = nullptr;
};

// Standard error is checked twice: its text with the thread ids removed, then the raw bytes, where
// each line must open with four or more lowercase hex digits and a colon and end in a line feed.
// The match covers the whole stream, so an unfinished last line fails, while an empty stream
// passes.
void expect_usage(const UsageRow &row, const RunOptions &options) {
    RunResult result = run_tovik(row.arguments, options);
    std::string label = row.arguments.empty() ? "" : row.arguments.front();
    EXPECT_EQ(result.exit_code, 1) << label;
    EXPECT_EQ(result.out, USAGE_IN_ENGLISH) << label;
    EXPECT_EQ(without_thread_ids(result.err), row.records) << label;
    EXPECT_TRUE(std::regex_match(result.err, std::regex("([0-9a-f]{4,}:[^\n]*\n)*"))) << label;
}

TEST(OptionsEndToEnd, ErrorsPrintTheUsageText) {
    if (!messages_in_english_us()) {
        GTEST_SKIP() << "the usage text here is not in English (United States)";
    }
    // Typed text comes back as typed in an unknown option's record, whereas a missing argument is
    // reported under the option's own spelling: "/NODE" gives "/node".
    const std::string unknown = "err:tovik:parse_command_line Unknown option ";
    const std::string missing = "err:tovik:is_option_with_arg missing argument for ";
    // A name must match whole: "/wa" and "/waiting" are unknown although "/wait" exists. In a
    // record, the UTF-8 pair c3 a9 reads \00e9, and a byte that is not valid UTF-8 reads as 0xdc00
    // plus its value, so ff gives \dcff. An empty argument still counts as given, hence no record
    // for "/d" followed by "".
    const UsageRow rows[] = {
        {{"/foo"}, unknown + "'L\"/foo\"'\n"},
        {{"/?"}, ""},
        {{"/min", "/?", "app"}, ""},
        {{"/d"},
         "err:tovik:parse_command_line you must specify a directory path for the /d option\n"},
        {{"/NODE"}, missing + "L\"/node\"\n"},
        {{"/Affinity"}, missing + "L\"/affinity\"\n"},
        {{"/machine"}, missing + "L\"/machine\"\n"},
        {{"/unix"}, missing + "L\"/unix\"\n"},
        {{"/min", "/PROGIDOPEN"}, missing + "L\"/progIDOpen\"\n"},
        {{"/machine", "mips"}, ""},
        {{"/machine", ""}, ""},
        {{"/progIDOpen", "cls"}, ""},
        {{"/wa"}, unknown + "'L\"/wa\"'\n"},
        {{"/waiting"}, unknown + "'L\"/waiting\"'\n"},
        {{"/"}, unknown + "'L\"/\"'\n"},
        {{"/\xff\xc3"}, unknown + "'L\"/\\dcff\\dcc3\"'\n"},
        {{"/\xc3\xa9t\xc3\xa9"}, unknown + "'L\"/\\00e9t\\00e9\"'\n"},
        {{"/d", "", "/node", "", "/?"}, ""},
        // ignored options are traced when asked for
        {{"/i", "/node", "1", "/Inherit", "/affinity", "ff", "/?"},
         "trace:tovik:parse_command_line /i is ignored\n"
         "trace:tovik:parse_command_line /node is ignored\n"
         "trace:tovik:parse_command_line /i is ignored\n"
         "trace:tovik:parse_command_line /affinity is ignored\n",
         "trace+tovik"},
        {{"/foo"}, "", "err-tovik"},
    };
    for (const UsageRow &row : rows) {
        expect_usage(row, row.configuration == nullptr
                              ? english()
                              : english({{"ZAROZAZUD", row.configuration}}));
    }
}

// As many as a command line may hold, where the system bounds it.
TEST(OptionsEndToEnd, BadInputEndsWithTheUsageText) {
    if (!messages_in_english_us()) {
        GTEST_SKIP() << "the usage text here is not in English (United States)";
    }
    // Each "/low" takes four units and a separator, so dividing by 6 leaves about one spare unit
    // per option: a bound of 30000 gives 5000 options in some 25000 units.
    std::vector<std::string> many(std::min<std::size_t>(10000, command_line_units() / 6), "/low");
    many.push_back("/?");
    expect_usage({many, ""}, english());
    // The record keeps the slash and 288 more characters, then puts three dots after the closing
    // quote. The 300 units held back below leave room for the rest of the command line.
    std::string rendered = "'L\"/" + std::string(288, 'x') + "\"...'\n";
    std::size_t longest = std::min<std::size_t>(100000, command_line_units() - 300);
    expect_usage({{"/" + std::string(longest, 'x')},
                  "err:tovik:parse_command_line Unknown option " + rendered},
                 english());
}

constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;

// A probe that writes its report into a fresh directory.
struct Probe {
    // The fields are initialized in this order, each from the one before, so they must not be
    // rearranged.
    ScratchFolder scratch;
    std::string directory = scratch.path();
    std::string report = path_in(directory, "report");
    RunOptions options = english({{"PROBE_REPORT", report}});
};

// Every row starts with /wait, so that a probe launched by mistake would have finished before the
// check for its report. The label is therefore the second argument.
TEST(OptionsEndToEnd, NothingIsLaunchedOnAnError) {
    const std::vector<std::string> rows[] = {
        {"/wait", "/foo", PROBE},
        {"/wait", "/machine", "mips", PROBE},
        {"/wait", "/?", PROBE},
        {"/wait", "/progIDOpen", PROBE},
    };
    for (const std::vector<std::string> &arguments : rows) {
        // A new probe for each row means a new folder, so a report left by one row cannot be taken
        // for the next one's.
        Probe probe;
        RunResult result = run_tovik(arguments, probe.options);
        EXPECT_EQ(result.exit_code, 1) << arguments[1];
        EXPECT_FALSE(file_exists(probe.report)) << arguments[1];
    }
}

TEST(OptionsEndToEnd, ArgumentsAfterTheTargetBelongToTheChild) {
    Probe probe;
    RunResult result = run_tovik({"/wait", PROBE, "/foo", "/?", "/min"}, probe.options);
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    ProbeReport report = read_probe_report(probe.report);
    // The probe's own args[0] is put into the expected list, which leaves the number of arguments
    // and those after the first to be compared.
    EXPECT_EQ(report.args, (std::vector<std::string>{report.args[0], "/foo", "/?", "/min"}));
}

TEST(OptionsEndToEnd, DirectoryAndTitleReachTheLaunch) {
    ScratchFolder scratch;
    std::string work = scratch.path();
    std::string spaced = path_in(work, "work dir");
    std::filesystem::create_directories(spaced);
    struct Row {
        std::vector<std::string> arguments;
        std::string cwd;
    };
    // The folder may follow /d or be joined to it, in either case, and quotes around it are
    // dropped. A quoted first argument is taken as the title, and ignored options must not swallow
    // what comes after them.
    const Row rows[] = {
        {{"/d", work, "/wait", PROBE, "a"}, work},
        {{"/D" + work, "/wait", PROBE, "a"}, work},
        {{"/d", "\"" + work + "\"", "/wait", PROBE, "a"}, work},
        {{"\"the title\"", "/w", "/d" + work, PROBE, "a"}, work},
        {{"/i", "/node", "0", "/affinity", "1", "/WAIT", "/d" + work, PROBE, "a"}, work},
        {{"/d", spaced, "/wait", PROBE, "a"}, spaced},
        {{"/d" + target_form(spaced), "/wait", PROBE, "a"}, spaced},
    };
    for (const Row &row : rows) {
        Probe probe;
        RunResult result = run_tovik(row.arguments, probe.options);
        // Stops here on failure, since without a successful run there may be no report to read.
        ASSERT_EQ(result.exit_code, 0) << row.arguments[0] << result.out << result.err;
        ProbeReport report = read_probe_report(probe.report);
        EXPECT_EQ(report.cwd, row.cwd) << row.arguments[0];
        EXPECT_EQ(report.args, (std::vector<std::string>{report.args[0], "a"})) << row.arguments[0];
    }
}

// Both options parse, so the refusal comes from the launch: the output is the failure line with
// the system's reason instead of the usage text.
TEST(OptionsEndToEnd, TwoPriorityClassesAreRefused) {
    if (!messages_in_english_us()) {
        GTEST_SKIP() << "the usage text here is not in English (United States)";
    }
    Probe probe;
    RunResult result = run_tovik({"/low", "/high", PROBE}, probe.options);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, LAUNCH_FAILED + system_reason(ERROR_INVALID_PARAMETER, PROBE) + "\n");
    EXPECT_FALSE(file_exists(probe.report));
}

TEST(OptionsEndToEnd, ExecWaitsAndPassesTheExitCode) {
    Probe probe;
    // An exit code other than 0 and 1 can be told apart from the command's own success and
    // failure. No /wait is given, so a 7 shows that /exec waits by itself.
    probe.options.set_env["PROBE_EXIT"] = "7";
    RunResult result = run_tovik({"/exec", PROBE, "/min"}, probe.options);
    EXPECT_EQ(result.exit_code, 7) << result.out << result.err;
    ProbeReport report = read_probe_report(probe.report);
    EXPECT_EQ(report.args, (std::vector<std::string>{report.args[0], "/min"}));
}

} // namespace
