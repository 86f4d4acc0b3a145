// Messages out of the module's string table, on the Linux layer's own
// resources: the buffer's limit and what is not there.
#include "messages/messages.h"
#include "messages/string_table.h"
#include "tests/support/message_texts.h"
#include "tests/support/scratch_tree.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// In English (United States), the language of the C locale.
class StringTable : public testing::Test {
    ScopedVariable lc_all_{"LC_ALL", "C"};
    ScopedVariable language_{"LANGUAGE", std::nullopt};
};

std::u16string load(UINT id, int units) {
    std::u16string buffer(2048, u'\xffff');
    int count = load_string(id, buffer.data(), units);
    EXPECT_EQ(buffer[static_cast<std::size_t>(count)], 0) << "NUL after the text";
    return buffer.substr(0, static_cast<std::size_t>(count));
}

TEST_F(StringTable, ATextIsCutToTheBuffer) {
    const std::u16string text = table_text(0x0409, MSG_UNIX_NAME_FAILED);
    struct Row {
        int units;
        std::u16string expected;
    };
    const Row rows[] = {
        {2048, text},
        {static_cast<int>(text.size()) + 1, text},
        {static_cast<int>(text.size()), text.substr(0, text.size() - 1)},
        {10, text.substr(0, 9)},
        {1, u""},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(load(MSG_UNIX_NAME_FAILED, row.units), row.expected) << row.units;
    }
}

// Ids of the message block that hold no text, and ids of blocks that the
// module does not hold.
TEST_F(StringTable, AnIdWithoutTextIsZero) {
    for (UINT id : {0u, 96u, 102u, 105u, 111u, 112u, 999u}) {
        SetLastError(0);
        WCHAR buffer[16] = {u'x'};
        EXPECT_EQ(load_string(id, buffer, 16), 0) << id;
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND) << id;
        EXPECT_EQ(buffer[0], 0) << id;
    }
}

} // namespace
