// Trace entry points supplied by a preloaded library are found and called;
// the services it lacks stay built in.
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

RunResult run_preloaded(const std::string &binary, const std::string &library,
                        const std::vector<std::string> &arguments = {},
                        const std::map<std::string, std::string> &extra = {}) {
    RunOptions options;
    options.unset_env = {"ZAROZAZUD", "ZOLT_STUB_NO_COPIES"};
    if (!library.empty()) {
        options.set_env["LD_PRELOAD"] = library;
        // The sanitizer runtime would insist on coming first in the list.
        options.set_env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    }
    options.set_env["ZOLT_STUB_FLAGS"] = "03";
    for (const auto &[name, value] : extra) {
        options.set_env[name] = value;
    }
    std::vector<std::string> argv = {binary};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_command(argv, options);
}

// The client's thread field, e.g. "2c4f:".
std::string client_thread(const RunResult &result) {
    std::smatch found;
    EXPECT_TRUE(std::regex_search(result.out, found, std::regex("thread=([0-9a-f]+)\n")));
    return found[1].str() + ":";
}

struct ClientRow {
    const char *library; // empty: none preloaded
    std::map<std::string, std::string> extra;
    // Results of the first and the third record, not counting the built-in
    // header, whose length depends on the thread field.
    int first;
    int third;
    bool built_in_header;
    const char *flags_byte; // the channel byte after the records
    std::string err;        // T: stands for the thread field
};

const std::string FLAGS_QUERIES = "stub:get_channel_flags flags=ff name=tovik\n"
                                  "stub:get_channel_flags flags=ff name=timestamp\n"
                                  "stub:get_channel_flags flags=ff name=pid\n";
const std::string HEADER_STUB_CALLS_AFTER_FIRST =
    "stub:header class=3 flags=ff name=tovik function=client_main\n"
    "stub:header class=1 flags=ff name=tovik function=(none)\n"
    "bare\n";

const ClientRow CLIENT_ROWS[] = {
    {"", {}, 14, 5, true, "03", "T:err:tovik:client_main value L\"a\\tb\"\nT:bare\n"},
    {ZOLT_STUB_FLAGS_LIBRARY,
     {},
     1000,
     1000,
     true,
     "ff",
     FLAGS_QUERIES + "T:err:tovik:client_main stub:output <value L\"a\\tb\"\n>\n" +
         "stub:get_channel_flags flags=ff name=tovik\n" + FLAGS_QUERIES +
         "T:stub:output <bare\n>\n"},
    {ZOLT_STUB_HEADER_LIBRARY,
     {},
     114,
     105,
     false,
     "ff",
     "stub:strdup <L\"a\\tb\">\n"
     "stub:header class=1 flags=ff name=tovik function=client_main\n"
     "value L\"a\\tb\"\n" +
         HEADER_STUB_CALLS_AFTER_FIRST},
    // A temporary copy that could not be made still leaves a sound record.
    {ZOLT_STUB_HEADER_LIBRARY,
     {{"ZOLT_STUB_NO_COPIES", "1"}},
     114,
     105,
     false,
     "ff",
     "stub:strdup <L\"a\\tb\">\n"
     "stub:header class=1 flags=ff name=tovik function=client_main\n"
     "value (nomem)\n" +
         HEADER_STUB_CALLS_AFTER_FIRST},
};

TEST(TracePreload, EntryPointsOfAPreloadedLibrary) {
    for (const ClientRow &row : CLIENT_ROWS) {
        RunResult result = run_preloaded(TRACE_CLIENT, row.library, {}, row.extra);
        std::string thread = client_thread(result);
        int width = static_cast<int>(thread.size());
        int header = row.built_in_header ? width + 22 : 0;
        std::string expected_out =
            "thread=" + thread.substr(0, thread.size() - 1) + "\n" +
            "first=" + std::to_string(row.first + header) + " error=4242 flags=" + row.flags_byte +
            "\n" +
            "second=-1 third=" + std::to_string(row.third + (row.built_in_header ? width : 0)) +
            "\n";
        EXPECT_EQ(result.out, expected_out) << row.library;
        EXPECT_EQ(result.err, std::regex_replace(row.err, std::regex("T:"), thread)) << row.library;
        EXPECT_EQ(result.exit_code, 0) << row.library;
    }
}

TEST(TracePreload, TheBuiltCommandCallsThePreloadedHeader) {
    RunResult result = run_preloaded(PRELOADABLE_TOVIK, ZOLT_STUB_HEADER_LIBRARY, {"/foo"});
    EXPECT_EQ(result.err, "stub:strdup <L\"/foo\">\n"
                          "stub:header class=1 flags=03 name=tovik function=parse_command_line\n"
                          "Unknown option 'L\"/foo\"'\n");
    EXPECT_EQ(result.exit_code, 1);
}

} // namespace
