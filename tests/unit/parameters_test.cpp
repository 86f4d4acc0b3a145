// The child's parameter string: the exact text for each list of arguments.
#include "launcher/parameters.h"
#include "platform/wide_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The vector holds pointers into the argument strings themselves, so they must outlive the call,
// and it ends in a null pointer because join_parameters receives no count. The returned text
// belongs to the caller: it is copied, then freed.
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
    {{}, u""},
    {{u"a", u"b"}, u"a b"},
    {{u""}, u"\"\""},
    {{u"", u"x"}, u"\"\" x"},
    {{u"hello world"}, u"\"hello world\""},
    {{u"a b", u"c"}, u"\"a b\" c"},
    {{u"a\"b"}, u"a\\\"b"},
    {{u"\""}, u"\\\""},
    {{u"say \"hi\" now"}, u"\"say \\\"hi\\\" now\""},
    {{u"a\\b"}, u"a\\b"},
    {{u"C:\\dir\\"}, u"C:\\dir\\"},
    {{u"C:\\my dir\\"}, u"\"C:\\my dir\\\\\""},
    {{u"C:\\my dir\\\\"}, u"\"C:\\my dir\\\\\\\\\""},
    {{u"a\\\"b"}, u"a\\\\\\\"b"},
    {{u"a\\\\\"b"}, u"a\\\\\\\\\\\"b"},
    {{u"a b\\\"c"}, u"\"a b\\\\\\\"c\""},
    {{u"a\"b\\"}, u"a\\\"b\\"},
    {{u"\\\\server\\share"}, u"\\\\server\\share"},
    // A tab quotes like a space; a newline alone does not.
    {{u"a\tb"}, u"\"a\tb\""},
    {{u"a\nb"}, u"a\nb"},
    // Long arguments are scanned in blocks: the mark may stand anywhere.
    {{u"0123456789abcdefghijklmnopqrstu\tv"}, u"\"0123456789abcdefghijklmnopqrstu\tv\""},
    {{u"0123456789abcdefghij\"klmnopqrstuvwxyz"}, u"0123456789abcdefghij\\\"klmnopqrstuvwxyz"},
    {{u"0123456789abcdefghijklmnopqrstuvwxyz"}, u"0123456789abcdefghijklmnopqrstuvwxyz"},
};

TEST(Parameters, JoinsEachArgumentInItsForm) {
    for (const JoinCase &c : JOIN_CASES) {
        // The count in the message is only a hint; the two compared strings identify the failing
        // row.
        EXPECT_EQ(joined(c.arguments), c.expected) << "argument count " << c.arguments.size();
    }
}

} // namespace
