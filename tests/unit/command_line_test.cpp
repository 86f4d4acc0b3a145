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

WideString joined(Arguments arguments) {
    std::vector<WCHAR *> vector;
    for (WideString &argument : arguments) {
        vector.push_back(argument.data());
    }
    vector.push_back(nullptr);
    LPWSTR parameters = join_parameters(vector.data());
    WideString result(parameters);
    std::free(parameters);
    return result;
}

Arguments round_trip(const Arguments &arguments) {
    return split_parameters(joined(arguments));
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

std::size_t documented_capacity(const Arguments &arguments) {
    std::size_t capacity = 1;
    for (const WideString &argument : arguments) {
        capacity += 2 * argument.size() + 3;
    }
    return capacity;
}

// Arguments made of backslash runs that end in a quote, a blank or nothing:
// the shapes that need the most added backslashes.
Arguments worst_case_arguments(std::mt19937 &random) {
    static const WideView ENDS[] = {u"\"", u" ", u"\t", u""};
    std::uniform_int_distribution<std::size_t> count(1, 4), run(0, 12), end(0, std::size(ENDS) - 1);
    Arguments arguments(count(random));
    for (WideString &argument : arguments) {
        for (std::size_t piece = count(random); piece > 0; --piece) {
            argument.append(run(random), u'\\');
            argument += ENDS[end(random)];
        }
    }
    return arguments;
}

TEST(ParameterRoundTrip, GivesBackBackslashRunsAndStaysWithinTheCapacity) {
    std::mt19937 random(20240612);
    for (int trial = 0; trial < 5000; ++trial) {
        Arguments arguments =
            trial % 2 == 0 ? worst_case_arguments(random) : random_arguments(random);
        WideString parameters = joined(arguments);
        ASSERT_LE(parameters.size(), documented_capacity(arguments) - 1) << "trial " << trial;
        ASSERT_EQ(split_parameters(parameters), arguments) << "trial " << trial;
    }
}

// The direct route's command line, "file" and the parameter string, gives
// the child the file as argv[0] and the arguments after it.
TEST(ParameterRoundTrip, TheDirectRoutesCommandLineGivesBackFileAndArguments) {
    const WideString FILES[] = {u"Z:\\bin\\probe", u"Z:\\my dir\\probe", u"Z:\\a\\b\\",
                                u"Z:\\caf\u00e9\\\xD800 x"};
    std::mt19937 random(20240613);
    for (int trial = 0; trial < 5000; ++trial) {
        const WideString &file = FILES[trial % std::size(FILES)];
        Arguments arguments = random_arguments(random);
        WideString command_line = u"\"" + file + u"\" " + joined(arguments);
        Arguments expected{file};
        expected.insert(expected.end(), arguments.begin(), arguments.end());
        ASSERT_EQ(split_command_line(command_line), expected) << "trial " << trial;
    }
}

} // namespace
