// The batch parameter form, and the interpreter's line around it.
#include "launcher/batch_parameters.h"
#include "tests/support/arguments.h"
#include "tests/support/batch_rule.h"
#include "tests/support/interpreter_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Takes the list by value because the cases are const and argument_vector is given a list of its
// own. The pointer array it returns is a temporary that lasts until the end of the full
// expression, so it outlives the join. The joined buffer belongs to the caller, hence the copy and
// the free.
WideString join(std::vector<WideString> arguments) {
    LPWSTR joined = join_batch_parameters(argument_vector(arguments).data());
    WideString result(joined);
    std::free(joined);
    return result;
}

TEST(BatchParameters, EachArgumentReachesTheBatchFileAsData) {
    struct Case {
        std::vector<WideString> arguments;
        WideString expected;
    };
    // An argument such as C:\dir\x stays bare, while an empty one, one with a blank or operator,
    // or one ending in a backslash gets quotes. Inside them a quote is doubled, and so are
    // backslashes before any quote, the closing one included: a\"b becomes "a\\""b". Each percent
    // sign turns into %%cd:~,% so that no pair of them can enclose a variable's name.
    const Case cases[] = {
        {{}, WIDE_LITERAL("")},
        {{WIDE_LITERAL("a"), WIDE_LITERAL("x.txt"), WIDE_LITERAL("-v"), WIDE_LITERAL("C:\\dir\\x")},
         WIDE_LITERAL("a x.txt -v C:\\dir\\x")},
        {{WIDE_LITERAL("")}, WIDE_LITERAL("\"\"")},
        {{WIDE_LITERAL("a b")}, WIDE_LITERAL("\"a b\"")},
        {{WIDE_LITERAL("\"&calc.exe")}, WIDE_LITERAL("\"\"\"&calc.exe\"")},
        {{WIDE_LITERAL("%PATH%")}, WIDE_LITERAL("\"%%cd:~,%PATH%%cd:~,%\"")},
        {{WIDE_LITERAL("a&b"), WIDE_LITERAL("a|b"), WIDE_LITERAL("a^b"), WIDE_LITERAL("a!b"),
          WIDE_LITERAL("(x)")},
         WIDE_LITERAL("\"a&b\" \"a|b\" \"a^b\" \"a!b\" \"(x)\"")},
        {{WIDE_LITERAL("C:\\dir\\")}, WIDE_LITERAL("\"C:\\dir\\\\\"")},
        {{WIDE_LITERAL("a\\\"b")}, WIDE_LITERAL("\"a\\\\\"\"b\"")},
        {{WIDE_LITERAL("\u00e9t\u00e9")}, WIDE_LITERAL("\u00e9t\u00e9")},
        {{WIDE_LITERAL("a\tb"), WIDE_LITERAL("\u0085")}, WIDE_LITERAL("\"a\tb\" \"\u0085\"")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(join(c.arguments), c.expected);
    }
}

// Quotes and percent signs have an encoding, so they pass; a line feed or a carriage return has
// none and is refused.
TEST(BatchParameters, LineEndsCannotBePassed) {
    EXPECT_TRUE(batch_argument_is_safe(WIDE_LITERAL("plain %x% \"q\"")));
    EXPECT_FALSE(batch_argument_is_safe(WIDE_LITERAL("a\nb")));
    EXPECT_FALSE(batch_argument_is_safe(WIDE_LITERAL("a\rb")));
}

TEST(BatchParameters, TheInterpreterRunsTheScriptWithSwitchesThatFixItsReading) {
    struct Case {
        std::vector<WideString> arguments;
        WideString expected;
    };
    // /c strips the first and last quote of what follows it, so the script's quoted name and its
    // arguments stand in one more pair. /e:ON matters because %cd:~,% needs the command
    // extensions, /v:OFF keeps !x! literal, and /d skips the AutoRun commands.
    const Case cases[] = {
        {{}, WIDE_LITERAL("/e:ON /v:OFF /d /c \"\"Z:\\my bin\\run.bat\"\"")},
        {{WIDE_LITERAL("a"), WIDE_LITERAL("\"&calc.exe")},
         WIDE_LITERAL("/e:ON /v:OFF /d /c \"\"Z:\\my bin\\run.bat\" a \"\"\"&calc.exe\"\"")},
        {{WIDE_LITERAL("")}, WIDE_LITERAL("/e:ON /v:OFF /d /c \"\"Z:\\my bin\\run.bat\" \"\"\"")},
        {{WIDE_LITERAL("!x!"), WIDE_LITERAL("%x%")},
         WIDE_LITERAL("/e:ON /v:OFF /d /c \"\"Z:\\my bin\\run.bat\" \"!x!\" "
                      "\"%%cd:~,%x%%cd:~,%\"\"")},
    };
    for (const Case &c : cases) {
        std::vector<WideString> arguments = c.arguments;
        LPWSTR parameters = interpreter_parameters(WIDE_LITERAL("Z:\\my bin\\run.bat"),
                                                   argument_vector(arguments).data());
        EXPECT_EQ(WideString(parameters), c.expected);
        std::free(parameters);
    }
}

TEST(BatchParameters, EqualsThePublishedRuleOnAMillionRandomLists) {
    // The units that the rule treats apart, and a few that it passes on.
    const WCHAR units[] = {WCHAR('\\'), WCHAR('\\'), WCHAR('"'), WCHAR('%'), WCHAR(' '),
                           WCHAR('\t'), WCHAR('&'),  WCHAR('^'), WCHAR('!'), WCHAR('('),
                           WCHAR('a'),  WCHAR('Z'),  WCHAR('7'), WCHAR('#'), WCHAR('_'),
                           WCHAR('~'),  0x01,        0x7F,       0x85,       0xA0,
                           0xE9,        0x4E2D,      0xD83D,     0xDE00};
    // The fixed seed repeats the same lists on each run with the same standard library, so a
    // reported trial number can be reached again.
    std::mt19937 random(20261221);
    std::uniform_int_distribution<std::size_t> count(0, 4), length(0, 7),
        unit(0, std::size(units) - 1);
    // Reused from list to list: a million lists are mostly allocations
    // otherwise.
    WideString arguments[4];
    // Four arguments at most, and the null pointer that ends the list.
    WCHAR *vector[5];
    WideString expected;
    for (int trial = 0; trial < 1000000; ++trial) {
        std::size_t n = count(random);
        expected.clear();
        for (std::size_t a = 0; a < n; ++a) {
            arguments[a].clear();
            for (std::size_t i = length(random); i > 0; --i) {
                arguments[a] += units[unit(random)];
            }
            // Taken only once the argument is complete, since appending can move the string's
            // buffer.
            vector[a] = arguments[a].data();
            if (a > 0) {
                expected += WCHAR(' ');
            }
            append_published_batch_argument(arguments[a], expected);
        }
        // Pointers left by a longer earlier list may lie beyond this null and are not part of the
        // list.
        vector[n] = nullptr;
        LPWSTR joined = join_batch_parameters(vector);
        // The result is kept in a bool so that the buffer can be freed before ASSERT_TRUE, which
        // leaves the test when it fails.
        bool equal = WideView(joined) == expected;
        std::free(joined);
        ASSERT_TRUE(equal) << "trial " << trial;
    }
}

// The model's own faults, on lines written by hand.
TEST(BatchParameters, TheInterpreterModelSeesWhatWouldAct) {
    struct Case {
        const char *line; // after the switches
        const char *fault;
    };
    // An empty fault means that nothing acts. Units count from zero after the outer quote is gone:
    // in "s" a&b the ampersand is unit 5. A line with just the two quotes around s keeps them, so
    // there the extra pair would not be stripped.
    const Case cases[] = {
        {"\"\"s\" a\"", ""},
        {"\"\"s\" %PATH%\"", "a variable may expand at unit 4"},
        {"\"\"s\" %%PATH%\"", "a variable may expand at unit 5"},
        {"\"\"s\" %%cd:~,%PATH\"", ""},
        {"\"\"s\" %%cd:~,1%\"", "a variable may expand at unit 5"},
        {"\"\"s\" %%x:~,%\"", "a variable may expand at unit 5"},
        {"\"\"s\" a&b\"", "an operator outside quotes at unit 5"},
        {"\"\"s\" \"a&b\"\"", ""},
        {"\"\"s\" a^b\"", "an operator outside quotes at unit 5"},
        {"\"s\"", "the quotes after /c are kept"},
        {"\"\"s\"x\"", "the command runs on after its quotes"},
    };
    for (const Case &c : cases) {
        WideString line = WideString(interpreter_model::SWITCHES) + widened(c.line);
        EXPECT_EQ(read_interpreter_line(line).fault, c.fault) << c.line;
    }
    // Commas and semicolons part the batch arguments as blanks do, except inside quotes, and the
    // arguments keep their quotes. The last of the five closing quotes is the outer one, which
    // leaves four for the third argument. The tail loses its leading blanks but keeps its
    // separators.
    InterpreterReading reading = read_interpreter_line(WideString(interpreter_model::SWITCHES) +
                                                       widened("\"\"s\"  a,\"b c\";\"\"\"\"\""));
    EXPECT_EQ(reading.command, WIDE_LITERAL("s"));
    EXPECT_EQ(reading.tail, WIDE_LITERAL("a,\"b c\";\"\"\"\""));
    EXPECT_EQ(reading.batch_arguments,
              (std::vector<WideString>{WIDE_LITERAL("a"), WIDE_LITERAL("\"b c\""),
                                       WIDE_LITERAL("\"\"\"\"")}));
}

// The encoder's lines as the interpreter reads them: no variable expands,
// no operator acts, %* splits back into the arguments and each is one of
// %1, %2, ...
TEST(BatchParameters, TheInterpreterReadsEveryArgumentAsDataOnRandomLists) {
    const WideString script = WIDE_LITERAL("C:\\my bin\\run.bat");
    std::mt19937 random(RANDOM_BATCH_SEED);
    for (int trial = 0; trial < 100000; ++trial) {
        std::vector<WideString> arguments = random_batch_list(random);
        // The encoder gets pointers into this copy, so the list that the reading is checked
        // against stays apart from it.
        std::vector<WideString> given = arguments;
        LPWSTR parameters = interpreter_parameters(script.c_str(), argument_vector(given).data());
        // The fault is a string of its own, so the parameters can be freed before the assertion,
        // which may leave the test.
        std::string fault = batch_line_fault(script, arguments, parameters);
        std::free(parameters);
        ASSERT_EQ(fault, "") << "trial " << trial;
    }
}

} // namespace
