// The options on real runs: the usage text and its records, and options that
// reach the launched probe.
#include "messages/messages.h"
#include "tests/support/message_texts.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

// Runs the built command with chosen arguments and checks its exit code, its standard output and
// its standard error. Cases that must end in the usage text go through expect_usage, one row of
// arguments and expected records at a time. Cases about a launch pass the options of a fresh Probe
// to run_tovik, then look at the report file that the launched probe writes. All of them start
// from this function, whose fixed locale makes the output comparable with the English table.
RunOptions english(std::map<std::string, std::string> extra = {}) {
    RunOptions options;
    options.set_env = std::move(extra);
    // Set after the caller's variables are taken over, so it replaces an LC_ALL among them.
    options.set_env["LC_ALL"] = "en_US.UTF-8";
    // Keeps the tester's own setting out of the run. A test that passes the variable in `extra`
    // has it in both lists, and the traces it expects depend on the set value winning.
    options.unset_env.push_back("ZAROZAZUD");
    return options;
}

std::string usage_text() {
    return utf8_of(table_text(0x0409, MSG_USAGE));
}

// Standard error without the thread-id field of each record header.
std::string without_thread_ids(const std::string &err) {
    // "$1" puts back the newline that the match consumed, so records stay on separate lines:
    // "0024:err:tovik:x" becomes "err:tovik:x". The "err:" itself stays, as 'r' is no hexadecimal
    // digit.
    return std::regex_replace(err, std::regex("(^|\n)[0-9a-f]{4,}:"), "$1");
}

struct UsageRow {
    std::vector<std::string> arguments;
    // Empty means that nothing at all may be written there.
    std::string records; // standard error, thread ids left out
};

void expect_usage(const UsageRow &row, const RunOptions &options) {
    RunResult result = run_tovik(row.arguments, options);
    std::string label = row.arguments.empty() ? "" : row.arguments.front();
    EXPECT_EQ(result.exit_code, 1) << label;
    EXPECT_EQ(result.out, usage_text()) << label;
    EXPECT_EQ(without_thread_ids(result.err), row.records) << label;
    // The comparison above would also accept a record that has no thread id, since there is
    // nothing to strip. This demands the id and a closing newline on every line; empty output
    // matches too.
    EXPECT_TRUE(std::regex_match(result.err, std::regex("([0-9a-f]{4,}:[^\n]*\n)*"))) << label;
}

TEST(OptionsEndToEnd, ErrorsPrintTheUsageText) {
    const std::string unknown = "err:tovik:parse_command_line Unknown option ";
    const std::string missing = "err:tovik:is_option_with_arg missing argument for ";
    // A missing argument is reported with the option in one fixed spelling, so "/NODE" gives
    // "/node", while an unknown option is quoted as typed. Bytes that are not UTF-8 appear as
    // \dcXX, so \xff becomes \dcff. In the last row the empty strings count as arguments given, so
    // no record is due.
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
    };
    for (const UsageRow &row : rows) {
        expect_usage(row, english());
    }
}

TEST(OptionsEndToEnd, IgnoredOptionsAreTracedWhenAskedFor) {
    // "/Inherit" is recorded under its short name, hence two "/i" records, in the order of the
    // arguments.
    expect_usage({{"/i", "/node", "1", "/Inherit", "/affinity", "ff", "/?"},
                  "trace:tovik:parse_command_line /i is ignored\n"
                  "trace:tovik:parse_command_line /node is ignored\n"
                  "trace:tovik:parse_command_line /i is ignored\n"
                  "trace:tovik:parse_command_line /affinity is ignored\n"},
                 english({{"ZAROZAZUD", "trace+tovik"}}));
    // The same argument gives a record by default; with the channel's errors off only the usage
    // text remains.
    expect_usage({{"/foo"}, ""}, english({{"ZAROZAZUD", "err-tovik"}}));
}

TEST(OptionsEndToEnd, BadInputEndsWithTheUsageText) {
    std::vector<std::string> many(10000, "/low");
    many.push_back("/?");
    expect_usage({many, ""}, english());
    // A long argument is cut in the record: the slash and 288 letters stay, then the closing
    // quotation mark and three dots.
    std::string rendered = "'L\"/" + std::string(288, 'x') + "\"...'\n";
    expect_usage({{"/" + std::string(100000, 'x')},
                  "err:tovik:parse_command_line Unknown option " + rendered},
                 english());
}

// Absolute Unix names begin with '/' and would be read as options: the
// probe is named by its drive path.
const std::string PROBE = std::string("Z:") + PROBE_BINARY;

// A probe that writes its report into a fresh directory.
struct Probe {
    // Members are initialised in the order declared, and each of the next two uses the one before
    // it, so the order must stay.
    std::string directory = make_temp_dir();
    std::string report = directory + "/report";
    RunOptions options = english({{"PROBE_REPORT", report}});
};

TEST(OptionsEndToEnd, NothingIsLaunchedOnAnError) {
    // Each row starts with /wait, so a probe launched by mistake would have ended, and its report
    // would exist, before the check. In the last row /progIDOpen takes the probe's path as its
    // argument, which leaves no target.
    const std::vector<std::string> rows[] = {
        {"/wait", "/foo", PROBE},
        {"/wait", "/machine", "mips", PROBE},
        {"/wait", "/?", PROBE},
        {"/wait", "/progIDOpen", PROBE},
    };
    for (const std::vector<std::string> &arguments : rows) {
        Probe probe;
        RunResult result = run_tovik(arguments, probe.options);
        EXPECT_EQ(result.exit_code, 1) << arguments[1];
        EXPECT_FALSE(file_exists(probe.report)) << arguments[1];
    }
}

TEST(OptionsEndToEnd, ArgumentsAfterTheTargetBelongToTheChild) {
    Probe probe;
    RunResult result = run_tovik({"/wait", PROBE, "/foo", "/?", "/min"}, probe.options);
    // Stops here on failure, as there may be no report to read.
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    ProbeReport report = read_probe_report(probe.report);
    // The first argument is compared with itself, so only the number of arguments and those after
    // it are really checked.
    EXPECT_EQ(report.args, (std::vector<std::string>{report.args[0], "/foo", "/?", "/min"}));
}

TEST(OptionsEndToEnd, DirectoryAndTitleReachTheLaunch) {
    std::string work = make_temp_dir();
    struct Row {
        std::vector<std::string> arguments;
        std::string cwd;
    };
    // The directory may be a separate argument, joined to the option, or wrapped in quotation
    // marks that are removed. A quoted first argument is the title and not the target.
    const Row rows[] = {
        {{"/d", work, "/wait", PROBE, "a"}, work},
        {{"/D" + work, "/wait", PROBE, "a"}, work},
        {{"/d", "\"" + work + "\"", "/wait", PROBE, "a"}, work},
        {{"\"the title\"", "/w", "/d" + work, PROBE, "a"}, work},
        {{"/i", "/node", "0", "/affinity", "1", "/WAIT", "/d" + work, PROBE, "a"}, work},
    };
    for (const Row &row : rows) {
        Probe probe;
        RunResult result = run_tovik(row.arguments, probe.options);
        ASSERT_EQ(result.exit_code, 0) << row.arguments[0] << result.out << result.err;
        ProbeReport report = read_probe_report(probe.report);
        EXPECT_EQ(report.cwd, row.cwd) << row.arguments[0];
        EXPECT_EQ(report.args, (std::vector<std::string>{report.args[0], "a"})) << row.arguments[0];
    }
}

// A name that begins with /d is that option: where its folder is missing
// and a file of the whole name exists, a record says so, and the launch
// fails on the folder. /dev/null is such a file on every system.
TEST(OptionsEndToEnd, AFileReadAsTheDirectoryOptionIsTraced) {
    std::string work = make_temp_dir();
    // Gives "/dev/folder" an existing folder: read as /d with "ev/folder", it resolves below the
    // working directory set for each run.
    std::filesystem::create_directories(work + "/ev/folder");
    struct Row {
        std::string argument;
        bool record;
    };
    const Row rows[] = {
        {"/dev/null", true},
        {"/dev/tovik-nothing-here", false},
        {"/dev/folder", false},
    };
    for (const Row &row : rows) {
        Probe probe;
        probe.options.cwd = work;
        RunResult result = run_tovik({row.argument, "/b", PROBE}, probe.options);
        // Drops "/d", so "/dev/null" leaves "ev/null".
        std::string folder = row.argument.substr(2);
        std::string record = "err:tovik:parse_command_line L\"" + row.argument +
                             "\" reads as /d L\"" + folder +
                             "\", a folder that does not exist, though a file of the whole name "
                             "does\n";
        EXPECT_EQ(without_thread_ids(result.err), row.record ? record : "") << row.argument;
    }
    std::filesystem::remove_all(work);
}

TEST(OptionsEndToEnd, ExecWaitsAndPassesTheExitCode) {
    Probe probe;
    // Differs from 0 and from the 1 that the command returns for its own errors, so a 7 can only
    // have come from the probe.
    probe.options.set_env["PROBE_EXIT"] = "7";
    RunResult result = run_tovik({"/exec", PROBE, "/min"}, probe.options);
    EXPECT_EQ(result.exit_code, 7) << result.out << result.err;
    ProbeReport report = read_probe_report(probe.report);
    EXPECT_EQ(report.args, (std::vector<std::string>{report.args[0], "/min"}));
}

} // namespace
