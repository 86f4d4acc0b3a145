/*
 * Checks the parameter string built for batch files and the two predicates beside it. A list of
 * arguments becomes a null-terminated pointer vector, is joined by the launcher and is compared as
 * a whole string with a table entry. Line ends and file suffixes are checked by plain yes or no
 * tables.
 */
#include "launcher/batch_parameters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Taken by value because the vector needs writable pointers into strings that outlive the call.
// The joined string is copied before it is released with free.
std::u16string join(std::vector<std::u16string> arguments) {
    std::vector<WCHAR *> vector;
    for (std::u16string &argument : arguments) {
        vector.push_back(argument.data());
    }
    vector.push_back(nullptr);
    LPWSTR joined = join_batch_parameters(vector.data());
    std::u16string result(joined);
    std::free(joined);
    return result;
}

// A percent sign becomes %%cd:~,% inside quotes, so %PATH% gives "%%cd:~,%PATH%%cd:~,%".
TEST(BatchParameters, EachArgumentReachesTheBatchFileAsData) {
    struct Case {
        std::vector<std::u16string> arguments;
        std::u16string expected;
    };
    const Case cases[] = {
        {{}, u""},
        {{u"a", u"x.txt", u"-v", u"C:\\dir\\x"}, u"a x.txt -v C:\\dir\\x"},
        {{u""}, u"\"\""},
        {{u"a b"}, u"\"a b\""},
        {{u"\"&calc.exe"}, u"\"\"\"&calc.exe\""},
        {{u"%PATH%"}, u"\"%%cd:~,%PATH%%cd:~,%\""},
        {{u"a&b", u"a|b", u"a^b", u"a!b", u"(x)"}, u"\"a&b\" \"a|b\" \"a^b\" \"a!b\" \"(x)\""},
        {{u"C:\\dir\\"}, u"\"C:\\dir\\\\\""},
        {{u"a\\\"b"}, u"\"a\\\\\"\"b\""},
        {{u"\u00e9t\u00e9"}, u"\u00e9t\u00e9"},
        {{u"a\tb", u"\u0085"}, u"\"a\tb\" \"\u0085\""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(join(c.arguments), c.expected);
    }
}

TEST(BatchParameters, LineEndsCannotBePassed) {
    EXPECT_TRUE(batch_argument_is_safe(u"plain %x% \"q\""));
    EXPECT_FALSE(batch_argument_is_safe(u"a\nb"));
    EXPECT_FALSE(batch_argument_is_safe(u"a\rb"));
}

// Case and trailing dots or blanks do not matter, but a trailing backslash does.
TEST(BatchParameters, BatchFilesAreKnownBySuffix) {
    struct Case {
        const char16_t *file;
        bool expected;
    };
    const Case cases[] = {
        {u"Z:\\bin\\run.bat", true}, {u"RUN.CMD", true},  {u"run.Bat. . ", true}, {u".bat", true},
        {u"run.bat1", false},        {u"run.exe", false}, {u"bat", false},        {u"", false},
        {u"run.bat\\", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(is_batch_file(c.file), c.expected);
    }
}

} // namespace
