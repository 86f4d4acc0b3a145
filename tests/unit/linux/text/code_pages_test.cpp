// WideCharToMultiByte, called directly: the single-byte code pages with
// their best fits, UTF-8, the sizes and the refusals.
#include "tests/support/run.h"
#include "tests/unit/linux/code_page_numbers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What a single-byte codeset lacks is its best fit, else '?' or the
// caller's character, which alone counts as the default; a surrogate pair
// is one character, and a byte of a name that is not UTF-8 is that byte
// again where the codeset has bytes above ASCII.
TEST(WideCharToMultiByte, SingleByteCodePages) {
    struct Row {
        UINT code_page;
        std::u16string text;
        std::string bytes;
        BOOL used_default;
    };
    const Row rows[] = {
        {LATIN_1, u"a\u00e9\u00a4\u20ac\U0001f600\xdce9", "a\xe9\xa4??\xe9", TRUE},
        {LATIN_9, u"\u20ac\u00a4\u0160\u0178\u00e9", "\xa4?\xa6\xbe\xe9", TRUE},
        {LATIN_1, u"„Hoch“ ”x” ’s – őł", "\"Hoch\" \"x\" 's - ol", FALSE},
        {LATIN_2, u"ąő „x“", "\xb1\xf5 \"x\"", FALSE},
        {KOI8_R, u"Ошибка ё ä", "\xef\xdb\xc9\xc2\xcb\xc1 \xa3 a", FALSE},
        {CYRILLIC, u"\xdcff€", "\xff\x88", FALSE},
        {CP_US_ASCII, u"caf\u00e9\xdce9\x7f", "cafe?\x7f", TRUE},
        {CP_US_ASCII, u"plain", "plain", FALSE},
    };
    for (const Row &row : rows) {
        BOOL used = 2;
        int count = static_cast<int>(row.text.size());
        int size = WideCharToMultiByte(row.code_page, 0, row.text.c_str(), count, nullptr, 0,
                                       nullptr, &used);
        ASSERT_EQ(size, static_cast<int>(row.bytes.size())) << row.code_page;
        EXPECT_EQ(used, row.used_default) << row.code_page;
        std::string bytes(row.bytes.size(), 0);
        EXPECT_EQ(WideCharToMultiByte(row.code_page, 0, row.text.c_str(), count, bytes.data(), size,
                                      nullptr, nullptr),
                  size);
        EXPECT_EQ(bytes, row.bytes) << row.code_page;
    }
    char bytes[2] = {};
    EXPECT_EQ(WideCharToMultiByte(LATIN_1, 0, u"\u20acx", 2, bytes, 2, "#", nullptr), 2);
    EXPECT_EQ(std::string(bytes, 2), "#x");
}

TEST(WideCharToMultiByte, Sizes) {
    struct Row {
        std::u16string text;
        int count; // -1: through the NUL
        int size;
    };
    const Row rows[] = {
        {u"abc", 3, 3}, {u"abc", 2, 2}, {u"abc", -1, 4},   {u"é", 1, 2},
        {u"€", 1, 3},   {u"😀", 2, 4},   {u"\xdcff", 1, 1}, {u"a\nb", 3, 3},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, row.text.c_str(), row.count, nullptr, 0, nullptr,
                                      nullptr),
                  row.size)
            << utf8_of(row.text);
    }
}

TEST(WideCharToMultiByte, ConvertsIntoABufferThatIsLargeEnough) {
    char bytes[8] = {};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"é€", 2, bytes, 5, nullptr, nullptr), 5);
    EXPECT_EQ(std::string(bytes, 5), "\xc3\xa9\xe2\x82\xac");
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"é€", 2, bytes, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(WideCharToMultiByte, RefusesWhatItCannotDo) {
    BOOL used = FALSE;
    struct Row {
        UINT code_page;
        int count;
        const char *default_char;
        BOOL *used_default;
        int output_size; // of a null output
    };
    const Row rows[] = {
        {932, 1, nullptr, nullptr, 0},      {CP_UTF8, 0, nullptr, nullptr, 0},
        {CP_UTF8, -2, nullptr, nullptr, 0}, {CP_UTF8, 1, "?", nullptr, 0},
        {CP_UTF8, 1, nullptr, &used, 0},    {CP_UTF8, 1, nullptr, nullptr, 8},
    };
    for (const Row &row : rows) {
        SetLastError(0);
        EXPECT_EQ(WideCharToMultiByte(row.code_page, 0, u"a", row.count, nullptr, row.output_size,
                                      row.default_char, row.used_default),
                  0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

} // namespace
