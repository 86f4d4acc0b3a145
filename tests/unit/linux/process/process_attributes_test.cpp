// Attribute lists, called directly.
#include "platform/linux/process/processes.h"

#include <gtest/gtest.h>

namespace {

// A list made for one entry takes one machine type and refuses the rest: an unsupported attribute,
// a wrong value size and a repeat of the same attribute.
TEST(AttributeList, HoldsOneMachineEntry) {
    SIZE_T size = 0;
    // With no list, the call fails by design and leaves the needed byte count in size, which is
    // checked against the 1024-byte buffer below.
    EXPECT_FALSE(InitializeProcThreadAttributeList(nullptr, 1, 0, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    alignas(8) unsigned char buffer[1024];
    auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer);
    ASSERT_LE(size, sizeof buffer);
    size = sizeof buffer;
    ASSERT_TRUE(InitializeProcThreadAttributeList(list, 1, 0, &size));
    WORD machine = IMAGE_FILE_MACHINE_ARM64;
    EXPECT_FALSE(UpdateProcThreadAttribute(list, 0, 0x20000, &machine, 2, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    // The value is a WORD of 2 bytes, so a stated size of 4 is refused and the single entry stays
    // free for the next call.
    EXPECT_FALSE(UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_MACHINE_TYPE, &machine, 4,
                                           nullptr, nullptr));
    ASSERT_TRUE(UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_MACHINE_TYPE, &machine, 2,
                                          nullptr, nullptr));
    EXPECT_FALSE(UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_MACHINE_TYPE, &machine, 2,
                                           nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // None of the refused updates may have taken up an entry.
    ASSERT_EQ(list->count, 1U);
    const ProcThreadAttribute *entry = find_attribute(list, PROC_THREAD_ATTRIBUTE_MACHINE_TYPE);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(*static_cast<WORD *>(entry->value), IMAGE_FILE_MACHINE_ARM64);
}

} // namespace
