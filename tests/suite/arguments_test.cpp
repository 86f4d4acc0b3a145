// The child's arguments on real runs: whatever follows the target reaches
// the probe exactly as given.
#include "tests/suite/probe_run.h"
#include "tests/support/argument_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using Arguments = std::vector<std::string>;

class ChildArguments : public ProbeRun {
  protected:
    // The probe's arguments after its own name.
    Arguments arguments_received(const Arguments &parameters) {
        Arguments arguments{"/wait", PROBE};
        arguments.insert(arguments.end(), parameters.begin(), parameters.end());
        RunResult result = run_tovik(arguments, options);
        EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
        Arguments received = read_probe_report(report).args;
        std::filesystem::remove(report);
        return Arguments(received.begin() + std::min<std::size_t>(1, received.size()),
                         received.end());
    }
};

// Bytes that are not UTF-8 travel through UTF-16 and back unchanged: the
// drivers carry each such byte as a lone surrogate, as the Linux layer does.
const Arguments NOT_UTF8 = {"\xff\xfe", "a\x80z", "\xc3\x28", "\xed\xa0\x80", "\xe2\x82\xac"};

TEST_F(ChildArguments, TheProbeGetsExactlyItsArguments) {
    for (const ArgumentCase &c : ARGUMENT_CASES) {
        EXPECT_EQ(arguments_received(c.arguments), c.arguments);
    }
    EXPECT_EQ(arguments_received(NOT_UTF8), NOT_UTF8);
}

// The child's arguments handed on from the command's own: texts that
// repeat the target or an option, or each other, stay in their places.
TEST_F(ChildArguments, ArgumentsThatRepeatTheCommandsOwnKeepTheirPlaces) {
    const Arguments repeated = {"/b", PROBE, PROBE, "", "a b", "/b", "\xff", "\xff"};
    EXPECT_EQ(arguments_received(repeated), repeated);
    EXPECT_EQ(arguments_received({"x", "y", PROBE}), (Arguments{"x", "y", PROBE}));
}

} // namespace
