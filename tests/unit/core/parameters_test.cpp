// The child's parameter string: the exact text for each list of arguments,
// which splits back into the same list.
#include "launcher/parameters.h"
#include "platform/command_line.h"
#include "platform/wide_text.h"
#include "tests/support/argument_cases.h"
#include "tests/support/arguments.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void chk(const std::vector<std::string> &arguments, const std::string &expected) {
    WideArguments wide = widened(arguments);
    EXPECT_EQ(joined(wide), widened(expected)) << "argument count " << arguments.size();
    EXPECT_EQ(split_parameters(widened(expected)), wide) << expected;
}

TEST(Parameters, JoinsEachArgumentInItsFormAndSplitsBack) {
    for (const ArgumentCase &c : ARGUMENT_CASES) {
        chk(c.arguments, c.parameters);
    }
}

} // namespace
