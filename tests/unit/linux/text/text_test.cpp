#include "platform/linux/runtime/windows_extras.h"
#include "platform/windows_api.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

int compare(const char16_t *a, const char16_t *b, DWORD flags = NORM_IGNORECASE) {
    return CompareStringW(LOCALE_USER_DEFAULT, flags, a, -1, b, -1);
}

TEST(CompareString, IgnoresLetterCaseBeyondAscii) {
    struct Case {
        const char16_t *a;
        const char16_t *b;
        int expected;
    };
    const Case cases[] = {
        {u"/MIN", u"/min", CSTR_EQUAL},
        {u"/ProgIdOpen", u"/progIDOpen", CSTR_EQUAL},
        {u"", u"", CSTR_EQUAL},
        {u"\u00c9t\u00c9", u"\u00e9t\u00e9", CSTR_EQUAL}, // ÉtÉ, été
        {u"\u03a3\u039f\u03a6\u0399\u0391", u"\u03c3\u03bf\u03c6\u03b9\u03b1", CSTR_EQUAL}, // Greek
        {u"\u03c2", u"\u03a3", CSTR_EQUAL},         // final sigma
        {u"\u017f", u"S", CSTR_EQUAL},              // long s
        {u"k", u"\u212a", CSTR_EQUAL},              // Kelvin sign
        {u"\u00df", u"\u1e9e", CSTR_EQUAL},         // ß, capital ß
        {u"\u00df", u"ss", CSTR_GREATER_THAN},      // no expansion
        {u"\U00010400", u"\U00010428", CSTR_EQUAL}, // Deseret, surrogate pairs
        {u"\U0001F600", u"\U0001F601", CSTR_LESS_THAN},
        {u"\xdc80", u"\xdc80", CSTR_EQUAL}, // lone surrogates
        {u"\xd83d", u"\U0001F600", CSTR_LESS_THAN},
        {u"/min", u"/mi", CSTR_GREATER_THAN},
        {u"/mi", u"/MIN", CSTR_LESS_THAN},
        {u"/a", u"/B", CSTR_LESS_THAN},
        {u"/wa", u"/wait", CSTR_LESS_THAN},
        {u"e", u"\u00e9", CSTR_LESS_THAN},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(compare(cases[i].a, cases[i].b), cases[i].expected) << "case " << i;
    }
}

TEST(CompareString, CaseCountsWithoutTheFlag) {
    EXPECT_EQ(compare(u"/min", u"/min", 0), CSTR_EQUAL);
    EXPECT_EQ(compare(u"/MIN", u"/min", 0), CSTR_LESS_THAN);
    EXPECT_EQ(compare(u"\u00e9", u"\u00c9", 0), CSTR_GREATER_THAN);
}

TEST(CompareString, ExplicitCountsLimitTheTexts) {
    struct Case {
        const char16_t *a;
        int count_a;
        const char16_t *b;
        int count_b;
        int expected;
    };
    const Case cases[] = {
        {u"/minimum", 4, u"/MIN", -1, CSTR_EQUAL},
        {u"/min", -1, u"/MINIMUM", 4, CSTR_EQUAL},
        {u"/min", 3, u"/min", 4, CSTR_LESS_THAN},
        {u"abc", 0, u"", 0, CSTR_EQUAL},
        {u"abc", 0, u"x", -1, CSTR_LESS_THAN},
        {u"\U00010400x", 1, u"\xd801", -1, CSTR_EQUAL}, // half a pair is a lone surrogate
        {u"a\0b", 3, u"a\0B", 3, CSTR_EQUAL},           // a counted text may hold NUL
        {u"a\0b", 3, u"a", -1, CSTR_GREATER_THAN},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(
            CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, c.a, c.count_a, c.b, c.count_b),
            c.expected)
            << "case " << i;
    }
}

TEST(CompareString, NullTextIsAnInvalidParameter) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, nullptr, -1, u"a", -1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, u"a", -1, nullptr, -1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
