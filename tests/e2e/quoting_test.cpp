// Real runs with random arguments: whatever bytes follow the target, the
// probe receives exactly those bytes.
#include "tests/e2e/direct_run.h"
#include "tests/e2e/random_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

TEST(Quoting, TheProbeReceivesEveryByteStringExactly) {
    ScratchFolder scratch;
    std::string root = scratch.path();
    std::string report = root + "/report";
    RunOptions options;
    options.set_env = {{"PROBE_REPORT", report}, {"LC_ALL", "C"}};
    // The fixed seed repeats the same sequence of arguments on each run with the same standard
    // library, so the trial number in a failure message is enough to find the case again.
    std::mt19937 random(20240614);
    // There is at least one parameter, but it may be empty, since random_bytes can draw a length
    // of 0.
    std::uniform_int_distribution<std::size_t> count(1, 5);
    for (int trial = 0; trial < 200; ++trial) {
        Arguments parameters(count(random));
        for (std::string &parameter : parameters) {
            parameter = random_bytes(random);
        }
        // With /wait the command returns after the probe has ended, so the report can be read
        // straight away.
        Arguments arguments{"/b", "/wait", PROBE};
        arguments.insert(arguments.end(), parameters.begin(), parameters.end());
        RunResult result = run_tovik(arguments, options);
        ASSERT_EQ(result.exit_code, 0) << "trial " << trial << ": " << result.out << result.err;
        Arguments received = read_probe_report(report).args;
        // A report left behind could be taken for that of the next trial.
        std::filesystem::remove(report);
        // The comparison below skips the first entry, the probe's own name, and begin() + 1 is
        // undefined on an empty list.
        ASSERT_FALSE(received.empty()) << "trial " << trial;
        EXPECT_EQ(Arguments(received.begin() + 1, received.end()), parameters) << "trial " << trial;
    }
}

std::string repeated(const std::string &piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// Arguments near the most one may take, 1 MiB in all, pass through every
// conversion and copy at sizes where these are made in large blocks.
TEST(Quoting, LongArgumentsReachTheProbeExactly) {
    // Linux limits one argument to 128 KiB with its closing NUL, which leaves 131071 bytes of
    // text.
    constexpr std::size_t LONGEST = 128 * 1024 - 1;
    std::mt19937 random(20261221);
    std::string pieces;
    while (pieces.size() < LONGEST) {
        pieces += random_bytes(random);
    }
    // The loop adds whole strings and may overshoot; the cut can split a UTF-8 sequence, which is
    // just one more input that is not UTF-8.
    pieces.resize(LONGEST);
    // Eight of the longest arguments with their NULs make 8 * 131072 = 1048576 bytes. In the
    // three-byte case 131071 / 3 gives 43690 characters, or 131070 bytes.
    const struct {
        const char *name;
        Arguments parameters;
    } CASES[] = {
        {"plain", Arguments(8, std::string(LONGEST, 'a'))},
        {"quoted, escaped and not ASCII", Arguments(8, pieces)},
        {"an empty one among them", {pieces, "", std::string(LONGEST, 'a'), "a b"}},
        // Three bytes to a unit, the most that a unit comes back as.
        {"three bytes a unit", {repeated("\xe4\xb8\xad", LONGEST / 3), "\xe4\xb8\xad"}},
        {"many of one unit each", Arguments(4096, "\xe4\xb8\xad")},
    };
    ScratchFolder scratch;
    std::string root = scratch.path();
    std::string report = root + "/report";
    RunOptions options;
    options.set_env = {{"PROBE_REPORT", report}, {"LC_ALL", "C"}};
    for (const auto &c : CASES) {
        Arguments arguments{"/b", "/wait", PROBE};
        arguments.insert(arguments.end(), c.parameters.begin(), c.parameters.end());
        RunResult result = run_tovik(arguments, options);
        ASSERT_EQ(result.exit_code, 0) << c.name << ": " << result.out << result.err;
        Arguments received = read_probe_report(report).args;
        std::filesystem::remove(report);
        ASSERT_FALSE(received.empty()) << c.name;
        // Comparing inside EXPECT_TRUE keeps a failure from printing both lists, up to 1 MiB each.
        EXPECT_TRUE(Arguments(received.begin() + 1, received.end()) == c.parameters) << c.name;
    }
}

} // namespace
