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

// The length is found in blocks: every start against the block boundary,
// every length around it, with units whose bits look like a NUL's to a
// careless word test (0x0001 borrows, 0x8000 and 0xFFFF have the top bit).
TEST(Parameters, WideLengthAtEveryStartAndLengthAroundABlock) {
    const WCHAR units[] = {0x0001, 0x8000, 0xFFFF, 0x0100, WCHAR('a')};
    for (WCHAR unit : units) {
        for (std::size_t start = 0; start < 32; ++start) {
            for (std::size_t length = 0; length < 80; ++length) {
                std::vector<WCHAR> text(start + length + 1, unit);
                text[start + length] = 0;
                EXPECT_EQ(wide_length(text.data() + start), length)
                    << "unit " << unsigned(unit) << " start " << start;
            }
        }
    }
}

} // namespace
