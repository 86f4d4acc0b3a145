// Splitting a command line back into argv, and the round trip from the
// joined parameter string.
#include "launcher/parameters.h"
#include "platform/posix/command_line.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Arguments = std::vector<WideString>;

struct SplitCase {
    WideString text;
    Arguments expected;
};

const SplitCase COMMAND_LINE_CASES[] = {
    {u"", {u""}},
    {u"prog", {u"prog"}},
    {u"\"Z:\\my dir\\prog\" ", {u"Z:\\my dir\\prog"}},
    // The program name takes no escapes and ends at the first blank
    // outside quotes.
    {u"Z:\\dir\\\"x y\" a", {u"Z:\\dir\\x y", u"a"}},
    {u"\"a\\\" b", {u"a\\", u"b"}},
    {u"a\"b c\"d e", {u"ab cd", u"e"}},
    {u"prog\ta", {u"prog", u"a"}},
    {u"\"\" a", {u"", u"a"}},
    {u" a", {u"", u"a"}},
};

const SplitCase PARAMETER_CASES[] = {
    {u"", {}},
    {u"  \t ", {}},
    {u"a b", {u"a", u"b"}},
    {u"  a \t b  ", {u"a", u"b"}},
    {u"\"\"", {u""}},
    {u"\"\" x \"\"", {u"", u"x", u""}},
    {u"\"a b\" c", {u"a b", u"c"}},
    {u"a\"b c\"d", {u"ab cd"}},
    // Backslashes are literal unless a double quote follows the run.
    {u"a\\b c\\\\", {u"a\\b", u"c\\\\"}},
    {u"a\\\"b", {u"a\"b"}},
    {u"a\\\\\"b c\"", {u"a\\b c"}},
    {u"a\\\\\\\"b", {u"a\\\"b"}},
    {u"\"C:\\my dir\\\\\"", {u"C:\\my dir\\"}},
    // "" inside a quoted part is one literal quote and the part goes on.
    {u"\"a\"\"b c\"", {u"a\"b c"}},
    {u"\"\"\"\"", {u"\""}},
    {u"\"a\"\"\" b", {u"a\"", u"b"}},
    {u"e\"\"f", {u"ef"}},
    // An unclosed quote runs to the end.
    {u"\"a b", {u"a b"}},
    {u"a\nb", {u"a\nb"}},
    {u"\t\"x\ty\"\t", {u"x\ty"}},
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

Arguments round_trip(Arguments arguments) {
    std::vector<WCHAR *> vector;
    for (WideString &argument : arguments) {
        vector.push_back(argument.data());
    }
    vector.push_back(nullptr);
    LPWSTR parameters = join_parameters(vector.data());
    Arguments result = split_parameters(parameters);
    std::free(parameters);
    return result;
}

const Arguments ROUND_TRIP_CASES[] = {
    {},
    {u"a", u"b"},
    {u""},
    {u"", u"x"},
    {u"hello world"},
    {u"a b", u"c"},
    {u"a\"b"},
    {u"\""},
    {u"say \"hi\" now"},
    {u"a\\b"},
    {u"C:\\dir\\"},
    {u"C:\\my dir\\"},
    {u"C:\\my dir\\\\"},
    {u"a\\\"b"},
    {u"a\\\\\"b"},
    {u"a b\\\"c"},
    {u"a\"b\\"},
    {u"\\\\server\\share"},
};

TEST(ParameterRoundTrip, GivesBackTheWorkedExamples) {
    for (const Arguments &arguments : ROUND_TRIP_CASES) {
        EXPECT_EQ(round_trip(arguments), arguments);
    }
}

// Arguments made mostly of the units that quoting cares about.
Arguments random_arguments(std::mt19937 &random) {
    static const WCHAR UNITS[] = {u' ',      u'\t',     u'"',   u'\\',  u'\\',  u'a',  u'\n',
                                  u'\u00e9', u'\u4e2d', 0xD83D, 0xDE00, 0xDC80, 0xD800};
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

TEST(ParameterRoundTrip, GivesBackRandomLists) {
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 20000; ++trial) {
        Arguments arguments = random_arguments(random);
        ASSERT_EQ(round_trip(arguments), arguments) << "trial " << trial;
    }
}

} // namespace
