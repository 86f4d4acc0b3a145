// The child's parameter string: the exact text for each list of arguments.
#include "launcher/parameters.h"
#include "platform/wide_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

WideString joined(std::vector<WideString> arguments) {
    std::vector<WCHAR *> vector;
    for (WideString &argument : arguments) {
        vector.push_back(argument.data());
    }
    vector.push_back(nullptr);
    LPWSTR parameters = join_parameters(vector.data());
    WideString result = parameters;
    std::free(parameters);
    return result;
}

struct JoinCase {
    std::vector<WideString> arguments;
    WideString expected;
};

const JoinCase JOIN_CASES[] = {
    {{}, WIDE_LITERAL("")},
    {{WIDE_LITERAL("a"), WIDE_LITERAL("b")}, WIDE_LITERAL("a b")},
    {{WIDE_LITERAL("")}, WIDE_LITERAL("\"\"")},
    {{WIDE_LITERAL(""), WIDE_LITERAL("x")}, WIDE_LITERAL("\"\" x")},
    {{WIDE_LITERAL("hello world")}, WIDE_LITERAL("\"hello world\"")},
    {{WIDE_LITERAL("a b"), WIDE_LITERAL("c")}, WIDE_LITERAL("\"a b\" c")},
    {{WIDE_LITERAL("a\"b")}, WIDE_LITERAL("a\\\"b")},
    {{WIDE_LITERAL("\"")}, WIDE_LITERAL("\\\"")},
    {{WIDE_LITERAL("say \"hi\" now")}, WIDE_LITERAL("\"say \\\"hi\\\" now\"")},
    {{WIDE_LITERAL("a\\b")}, WIDE_LITERAL("a\\b")},
    {{WIDE_LITERAL("C:\\dir\\")}, WIDE_LITERAL("C:\\dir\\")},
    {{WIDE_LITERAL("C:\\my dir\\")}, WIDE_LITERAL("\"C:\\my dir\\\\\"")},
    {{WIDE_LITERAL("C:\\my dir\\\\")}, WIDE_LITERAL("\"C:\\my dir\\\\\\\\\"")},
    {{WIDE_LITERAL("a\\\"b")}, WIDE_LITERAL("a\\\\\\\"b")},
    {{WIDE_LITERAL("a\\\\\"b")}, WIDE_LITERAL("a\\\\\\\\\\\"b")},
    {{WIDE_LITERAL("a b\\\"c")}, WIDE_LITERAL("\"a b\\\\\\\"c\"")},
    {{WIDE_LITERAL("a\"b\\")}, WIDE_LITERAL("a\\\"b\\")},
    {{WIDE_LITERAL("\\\\server\\share")}, WIDE_LITERAL("\\\\server\\share")},
    // A tab quotes like a space; a newline alone does not.
    {{WIDE_LITERAL("a\tb")}, WIDE_LITERAL("\"a\tb\"")},
    {{WIDE_LITERAL("a\nb")}, WIDE_LITERAL("a\nb")},
    // Long arguments are scanned in blocks: the mark may stand anywhere.
    {{WIDE_LITERAL("0123456789abcdefghijklmnopqrstu\tv")},
     WIDE_LITERAL("\"0123456789abcdefghijklmnopqrstu\tv\"")},
    {{WIDE_LITERAL("0123456789abcdefghij\"klmnopqrstuvwxyz")},
     WIDE_LITERAL("0123456789abcdefghij\\\"klmnopqrstuvwxyz")},
    {{WIDE_LITERAL("0123456789abcdefghijklmnopqrstuvwxyz")},
     WIDE_LITERAL("0123456789abcdefghijklmnopqrstuvwxyz")},
};

TEST(Parameters, JoinsEachArgumentInItsForm) {
    for (const JoinCase &c : JOIN_CASES) {
        EXPECT_EQ(joined(c.arguments), c.expected) << "argument count " << c.arguments.size();
    }
}

} // namespace
