// A text of a string-table block, from the block's units.
#include "platform/string_block.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A block of sixteen counted texts, the first ones `texts`.
WideString block_of(std::initializer_list<WideString> texts) {
    WideString block;
    for (const WideString &text : texts) {
        block += static_cast<WCHAR>(text.size());
        block += text;
    }
    block.append(16 - texts.size(), 0);
    return block;
}

TEST(StringBlock, EachTextAtItsIndex) {
    const WideString block = block_of({WIDE_LITERAL(""), WIDE_LITERAL("one"), WIDE_LITERAL(""),
                                       WIDE_LITERAL("three"), WIDE_LITERAL("\u00fc\nvier")});
    struct Row {
        UINT index;
        WideString expected;
    };
    const Row rows[] = {
        {0, WIDE_LITERAL("")},
        {1, WIDE_LITERAL("one")},
        {2, WIDE_LITERAL("")},
        {3, WIDE_LITERAL("three")},
        {4, WIDE_LITERAL("\u00fc\nvier")},
        {5, WIDE_LITERAL("")},
        {15, WIDE_LITERAL("")},
        // past the sixteen texts the block holds nothing
        {16, WIDE_LITERAL("")},
        {0xFFFFFFFF, WIDE_LITERAL("")},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(WideString(string_block_text(block.data(), block.size(), row.index)),
                  row.expected)
            << row.index;
    }
}

// A length that runs past the block, or a block cut short, gives nothing
// rather than units beyond it.
TEST(StringBlock, NothingPastTheBlockIsRead) {
    const WideString whole = block_of({WIDE_LITERAL("one"), WIDE_LITERAL("three")});
    struct Row {
        std::size_t units;
        UINT index;
        WideString expected;
    };
    const Row rows[] = {
        {whole.size(), 1, WIDE_LITERAL("three")},
        {5, 1, WIDE_LITERAL("")},
        {9, 1, WIDE_LITERAL("")},
        {10, 1, WIDE_LITERAL("three")},
        {3, 0, WIDE_LITERAL("")},
        {4, 0, WIDE_LITERAL("one")},
        {0, 0, WIDE_LITERAL("")},
    };
    for (const Row &row : rows) {
        // Just `units` units of their own, so that the sanitizer sees a read
        // past them.
        std::vector<WCHAR> units(whole.begin(), whole.begin() + row.units);
        EXPECT_EQ(WideString(string_block_text(units.data(), row.units, row.index)), row.expected)
            << row.units << " " << row.index;
    }
}

} // namespace
