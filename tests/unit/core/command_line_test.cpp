// Splitting a command line back into argv, and the round trip from the
// joined parameter string.
#include "launcher/parameters.h"
#include "platform/command_line.h"
#include "tests/support/arguments.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Arguments = WideArguments;

struct SplitCase {
    WideString text;
    Arguments expected;
};

const SplitCase COMMAND_LINE_CASES[] = {
    {WIDE_LITERAL(""), {WIDE_LITERAL("")}},
    {WIDE_LITERAL("prog"), {WIDE_LITERAL("prog")}},
    {WIDE_LITERAL("\"Z:\\my dir\\prog\" "), {WIDE_LITERAL("Z:\\my dir\\prog")}},
    // The program name takes no escapes and ends at the first blank
    // outside quotes.
    {WIDE_LITERAL("Z:\\dir\\\"x y\" a"), {WIDE_LITERAL("Z:\\dir\\x y"), WIDE_LITERAL("a")}},
    {WIDE_LITERAL("\"a\\\" b"), {WIDE_LITERAL("a\\"), WIDE_LITERAL("b")}},
    {WIDE_LITERAL("a\"b c\"d e"), {WIDE_LITERAL("ab cd"), WIDE_LITERAL("e")}},
    {WIDE_LITERAL("prog\ta"), {WIDE_LITERAL("prog"), WIDE_LITERAL("a")}},
    {WIDE_LITERAL("\"\" a"), {WIDE_LITERAL(""), WIDE_LITERAL("a")}},
    {WIDE_LITERAL(" a"), {WIDE_LITERAL(""), WIDE_LITERAL("a")}},
    // "" inside quotes is a quote and the quoted part goes on, as today's
    // runtime reads it; the old one ended the part there.
    {WIDE_LITERAL("tovik /wait prog \"say \"\"hi\"\" now\""),
     {WIDE_LITERAL("tovik"), WIDE_LITERAL("/wait"), WIDE_LITERAL("prog"),
      WIDE_LITERAL("say \"hi\" now")}},
};

const SplitCase PARAMETER_CASES[] = {
    {WIDE_LITERAL(""), {}},
    {WIDE_LITERAL("  \t "), {}},
    {WIDE_LITERAL("a b"), {WIDE_LITERAL("a"), WIDE_LITERAL("b")}},
    {WIDE_LITERAL("  a \t b  "), {WIDE_LITERAL("a"), WIDE_LITERAL("b")}},
    {WIDE_LITERAL("\"\""), {WIDE_LITERAL("")}},
    {WIDE_LITERAL("\"\" x \"\""), {WIDE_LITERAL(""), WIDE_LITERAL("x"), WIDE_LITERAL("")}},
    {WIDE_LITERAL("\"a b\" c"), {WIDE_LITERAL("a b"), WIDE_LITERAL("c")}},
    {WIDE_LITERAL("a\"b c\"d"), {WIDE_LITERAL("ab cd")}},
    // Backslashes are literal unless a double quote follows the run.
    {WIDE_LITERAL("a\\b c\\\\"), {WIDE_LITERAL("a\\b"), WIDE_LITERAL("c\\\\")}},
    {WIDE_LITERAL("a\\\"b"), {WIDE_LITERAL("a\"b")}},
    {WIDE_LITERAL("a\\\\\"b c\""), {WIDE_LITERAL("a\\b c")}},
    {WIDE_LITERAL("a\\\\\\\"b"), {WIDE_LITERAL("a\\\"b")}},
    {WIDE_LITERAL("\"C:\\my dir\\\\\""), {WIDE_LITERAL("C:\\my dir\\")}},
    // "" inside a quoted part is one literal quote and the part goes on.
    {WIDE_LITERAL("\"a\"\"b c\""), {WIDE_LITERAL("a\"b c")}},
    {WIDE_LITERAL("\"\"\"\""), {WIDE_LITERAL("\"")}},
    {WIDE_LITERAL("\"a\"\"\" b"), {WIDE_LITERAL("a\""), WIDE_LITERAL("b")}},
    {WIDE_LITERAL("e\"\"f"), {WIDE_LITERAL("ef")}},
    // An unclosed quote runs to the end.
    {WIDE_LITERAL("\"a b"), {WIDE_LITERAL("a b")}},
    {WIDE_LITERAL("a\nb"), {WIDE_LITERAL("a\nb")}},
    {WIDE_LITERAL("\t\"x\ty\"\t"), {WIDE_LITERAL("x\ty")}},
};

TEST(SplitCommandLine, FollowsTheRuntimeRules) {
    for (const SplitCase &c : COMMAND_LINE_CASES) {
        EXPECT_EQ(split_command_line(c.text), c.expected);
    }
}

TEST(SplitParameters, FollowsTheRuntimeRules) {
    for (const SplitCase &c : PARAMETER_CASES) {
        EXPECT_EQ(split_parameters(c.text), c.expected);
    }
}

// Where an argument begins in the text it was split from: the blanks
// before it are skipped, and the text from there splits into it and the
// arguments after it.
TEST(ArgumentStart, IsWhereTheSplitTakesTheArgumentFrom) {
    struct Case {
        WideString text;
        std::size_t index;
        std::size_t start;
    };
    const Case cases[] = {
        {WIDE_LITERAL("tovik  a \t b"), 0, 0},
        {WIDE_LITERAL("tovik  a \t b"), 1, 7},
        {WIDE_LITERAL("tovik  a \t b"), 2, 11},
        {WIDE_LITERAL("tovik  a \t b"), 3, 12},
        {WIDE_LITERAL("tovik  a \t b  "), 3, 14},
        {WIDE_LITERAL("\"C:\\my dir\\tovik.exe\" \"x y\" z"), 2, 28},
        {WIDE_LITERAL("tovik \"a \\\" b\" c"), 2, 15},
        {WIDE_LITERAL("tovik"), 1, 5},
        {WIDE_LITERAL("tovik a"), 9, 7},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(argument_start(c.text, c.index), c.start) << c.index;
    }
}

// Arguments made mostly of the units that quoting cares about.
Arguments random_arguments(std::mt19937 &random) {
    static const WCHAR UNITS[] = {
        WCHAR(' '),    WCHAR('\t'),   WCHAR('"'), WCHAR('\\'), WCHAR('\\'), WCHAR('a'), WCHAR('\n'),
        WCHAR(0x00E9), WCHAR(0x4E2D), 0xD83D,     0xDE00,      0xDC80,      0xD800};
    std::uniform_int_distribution<std::size_t> count(0, 5), length(0, 8),
        unit(0, std::size(UNITS) - 1);
    Arguments arguments(count(random));
    for (WideString &argument : arguments) {
        for (std::size_t i = length(random); i > 0; --i) {
            argument += UNITS[unit(random)];
        }
    }
    return arguments;
}

// Arguments made of backslash runs that end in a quote, a blank or nothing:
// the shapes that need the most added backslashes.
Arguments worst_case_arguments(std::mt19937 &random) {
    static const WideView ENDS[] = {WIDE_LITERAL("\""), WIDE_LITERAL(" "), WIDE_LITERAL("\t"),
                                    WIDE_LITERAL("")};
    std::uniform_int_distribution<std::size_t> count(1, 4), run(0, 12), end(0, std::size(ENDS) - 1);
    Arguments arguments(count(random));
    for (WideString &argument : arguments) {
        for (std::size_t piece = count(random); piece > 0; --piece) {
            argument.append(run(random), WCHAR('\\'));
            argument += ENDS[end(random)];
        }
    }
    return arguments;
}

// Random lists, and the backslash runs that need the most added
// backslashes, give back the same list within the capacity.
TEST(ParameterRoundTrip, GivesBackRandomListsWithinTheCapacity) {
    std::mt19937 random(20240611), worst_case_random(20240612);
    for (int trial = 0; trial < 30000; ++trial) {
        Arguments arguments =
            trial % 6 == 0 ? worst_case_arguments(worst_case_random) : random_arguments(random);
        WideString parameters = joined(arguments);
        ASSERT_LE(parameters.size(), parameter_capacity(arguments) - 1) << "trial " << trial;
        ASSERT_EQ(split_parameters(parameters), arguments) << "trial " << trial;
    }
}

// What follows the start of any argument of a random command line splits
// back, by the same rules, into that argument and those after it: a child
// handed the command's own text reads the arguments that the command read.
TEST(ArgumentStart, TheTextFromThereSplitsIntoTheArgumentsFromThere) {
    std::mt19937 random(20240614);
    for (int trial = 0; trial < 5000; ++trial) {
        WideString line = WIDE_LITERAL("tovik");
        for (const WideString &piece : random_arguments(random)) {
            line += WIDE_LITERAL(" ") + piece;
        }
        Arguments arguments = split_command_line(line);
        for (std::size_t index = 1; index <= arguments.size(); ++index) {
            Arguments rest(arguments.begin() + static_cast<std::ptrdiff_t>(index), arguments.end());
            ASSERT_EQ(split_parameters(WideView(line).substr(argument_start(line, index))), rest)
                << "trial " << trial << " index " << index;
        }
    }
}

// The direct route's command line, "file" and the parameter string, gives
// the child the file as argv[0] and the arguments after it.
TEST(ParameterRoundTrip, TheDirectRoutesCommandLineGivesBackFileAndArguments) {
    const WideString FILES[] = {WIDE_LITERAL("Z:\\bin\\probe"), WIDE_LITERAL("Z:\\my dir\\probe"),
                                WIDE_LITERAL("Z:\\a\\b\\"),
                                WIDE_LITERAL("Z:\\caf\u00e9\\\xD800 x")};
    std::mt19937 random(20240613);
    for (int trial = 0; trial < 5000; ++trial) {
        const WideString &file = FILES[trial % std::size(FILES)];
        Arguments arguments = random_arguments(random);
        WideString command_line =
            WIDE_LITERAL("\"") + file + WIDE_LITERAL("\" ") + joined(arguments);
        Arguments expected{file};
        expected.insert(expected.end(), arguments.begin(), arguments.end());
        ASSERT_EQ(split_command_line(command_line), expected) << "trial " << trial;
    }
}

} // namespace
