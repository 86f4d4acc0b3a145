// The process heap behind the trace facility, called directly.
#include "platform/windows_api.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(TracePlatform, HeapGrowthKeepsTheContents) {
    HANDLE heap = GetProcessHeap();
    ASSERT_NE(heap, nullptr);
    auto *table = static_cast<char *>(HeapAlloc(heap, 0, 16));
    ASSERT_NE(table, nullptr);
    // Fifteen characters and the closing null fill the 16 bytes exactly.
    std::memcpy(table, "fifteen letters", 16);
    // Growing to 1 MiB may move the block, so only the returned pointer is used from here on.
    table = static_cast<char *>(HeapReAlloc(heap, 0, table, 1 << 20));
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table, "fifteen letters");
    std::free(table);
}

} // namespace
