// Real runs with random arguments: whatever bytes follow the target, the
// probe receives exactly those bytes.
#include "tests/e2e/direct_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

// Pieces that quoting and the conversion through UTF-16 care about.
const std::string PIECES[] = {
    // blanks, quotes, backslash runs, line ends and the interpreter's operators
    " ", "\t", "\"", "\\", "\\\\\\", "\n", "\r", "a", "/wait", "%x%", "&|<>^()!",
    // UTF-8 of two, three and four bytes
    "\xc3\xa9", "\xe4\xb8\xad", "\xf0\x9f\x98\x80",
    // not UTF-8: lone continuation and lead bytes, overlong forms, encoded
    // surrogates and a value past U+10FFFF
    "\x80", "\xbf", "\xc3", "\xff", "\xfe", "\xc0\x80", "\xe0\x80\x80", "\xed\xa0\x80",
    "\xed\xb2\x80", "\xf4\x90\x80\x80"};

// One random byte string made of the pieces above and of any byte but NUL.
std::string random_bytes(std::mt19937 &random) {
    // The index past the last piece stands for one random byte.
    std::uniform_int_distribution<std::size_t> length(0, 6), piece(0, std::size(PIECES));
    std::uniform_int_distribution<int> byte(1, 255);
    std::string bytes;
    for (std::size_t i = length(random); i > 0; --i) {
        std::size_t chosen = piece(random);
        bytes += chosen < std::size(PIECES) ? PIECES[chosen] : std::string(1, char(byte(random)));
    }
    return bytes;
}

TEST(Quoting, TheProbeReceivesEveryByteStringExactly) {
    std::string root = make_temp_dir();
    std::string report = root + "/report";
    RunOptions options;
    options.set_env = {{"PROBE_REPORT", report}, {"LC_ALL", "C"}};
    std::mt19937 random(20240614);
    std::uniform_int_distribution<std::size_t> count(1, 5);
    for (int trial = 0; trial < 200; ++trial) {
        Arguments parameters(count(random));
        for (std::string &parameter : parameters) {
            parameter = random_bytes(random);
        }
        Arguments arguments{"/b", "/wait", PROBE};
        arguments.insert(arguments.end(), parameters.begin(), parameters.end());
        RunResult result = run_tovik(arguments, options);
        ASSERT_EQ(result.exit_code, 0) << "trial " << trial << ": " << result.out << result.err;
        Arguments received = read_probe_report(report).args;
        std::filesystem::remove(report);
        ASSERT_FALSE(received.empty()) << "trial " << trial;
        EXPECT_EQ(Arguments(received.begin() + 1, received.end()), parameters) << "trial " << trial;
    }
    std::filesystem::remove_all(root);
}

} // namespace
