#include "platform/linux/text/utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// ASCII runs are converted in blocks: a sequence that is not ASCII, valid
// or not, must come out the same wherever it falls in or after a block.
TEST(UtfTest, SequencesConvertTheSameAtEveryPosition) {
    // bytes -> UTF-16
    const std::pair<std::string, std::u16string> sequences[] = {
        {"\xc3\xa9", u"\u00e9"}, {"\xe2\x82\xac", u"\u20ac"}, {"\xf0\x9f\x98\x80", u"\U0001f600"},
        {"\xff", u"\xdcff"},     {"\xc3", u"\xdcc3"},
    };
    for (const auto &[sequence, wide] : sequences) {
        for (std::size_t before = 0; before <= 17; ++before) {
            std::string bytes = std::string(before, 'a') + sequence + std::string(9, 'z');
            std::u16string expected = std::u16string(before, u'a') + wide + std::u16string(9, u'z');
            EXPECT_EQ(utf16_from_bytes(bytes), expected) << before;
            EXPECT_EQ(bytes_from_utf16(expected), bytes) << before;
            char *texts[] = {bytes.data()};
            LPWSTR *vector = utf16_vector(texts, 1);
            EXPECT_EQ(std::u16string(vector[0]), expected) << before;
            EXPECT_EQ(vector[1], nullptr);
            std::free(vector);
        }
    }
}

// A typed U+F02A is that character, never the '*' it would carry: the
// command line gives it as its bytes, which name the same file.
TEST(UtfTest, ATypedCarrierIsItsBytes) {
    std::string bytes = "a\xef\x80\xaa"
                        "b\xe2\x82\xac";
    char *texts[] = {bytes.data()};
    LPWSTR *vector = utf16_vector(texts, 1);
    EXPECT_EQ(std::u16string(vector[0]), u"a\xdcef\xdc80\xdcaa"
                                         u"b\u20ac");
    EXPECT_EQ(bytes_from_utf16(vector[0]), bytes);
    EXPECT_EQ(utf16_from_bytes(bytes), u"a\uf02ab\u20ac");
    std::free(vector);
}

TEST(UtfTest, AsciiOfEveryLength) {
    for (std::size_t length = 0; length <= 33; ++length) {
        std::string bytes(length, '~');
        std::u16string wide(length, u'~');
        EXPECT_EQ(utf16_from_bytes(bytes), wide) << length;
        EXPECT_EQ(bytes_from_utf16(wide), bytes) << length;
    }
}

} // namespace
