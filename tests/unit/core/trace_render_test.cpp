// Renderings of wide strings and the ring of temporary strings.
#include "trace/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The result is copied into a std::string, so it outlives the temporary copy in the ring. Text
// after an embedded NUL would not be seen.
std::string render(const std::u16string &text) {
    return trace_wstr(text.c_str());
}

// Makes a pointer out of a bare number; nothing in the tests reads through it.
const WCHAR *pointer_value(UINT_PTR value) {
    return reinterpret_cast<const WCHAR *>(value);
}

std::string letters(std::size_t count, const std::string &letter) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += letter;
    }
    return text;
}

struct RenderRow {
    std::u16string text;
    std::string expected;
};

TEST(TraceRender, Strings) {
    // Units from blank to ~ stay as they are, except that quote and backslash get a backslash;
    // tab, newline and return have letters, and other units become four hex digits, a surrogate
    // pair giving two escapes. A further unit is begun only while at most 288 characters stand
    // between the quotes, and its escape is then written whole. So 58 escapes reach 290 and a 59th
    // is dropped, while 288 letters plus one escape reach 293; with L, quotes and dots that makes
    // 299.
    const RenderRow rows[] = {
        {u"", "L\"\""},
        {u"ab\t\u00e9", "L\"ab\\t\\00e9\""},
        {u"C:\\Program Files\\x.exe", "L\"C:\\\\Program Files\\\\x.exe\""},
        {u"\n\r\"", "L\"\\n\\r\\\"\""},
        {u"\u001f\u007f\U0001F600", "L\"\\001f\\007f\\d83d\\de00\""},
        {u"\u0001 ~\u0080\uffff", "L\"\\0001 ~\\0080\\ffff\""},
        {std::u16string(289, u'a'), "L\"" + std::string(289, 'a') + "\""},
        {std::u16string(290, u'a'), "L\"" + std::string(289, 'a') + "\"..."},
        {std::u16string(1000, u'a'), "L\"" + std::string(289, 'a') + "\"..."},
        {std::u16string(58, u'\u00e9'), "L\"" + letters(58, "\\00e9") + "\""},
        {std::u16string(59, u'\u00e9'), "L\"" + letters(58, "\\00e9") + "\"..."},
        {std::u16string(288, u'a') + u"\u00e9b", "L\"" + std::string(288, 'a') + "\\00e9\"..."},
    };
    for (const RenderRow &row : rows) {
        EXPECT_EQ(render(row.text), row.expected) << row.expected;
    }
    EXPECT_EQ(render(std::u16string(288, u'a') + u"\u00e9b").size(), 299u);
    EXPECT_EQ(render(std::u16string(289, u'a')).size(), 292u);
    EXPECT_EQ(render(std::u16string(290, u'a')).size(), 295u);
    EXPECT_EQ(render(std::u16string(58, u'\u00e9')).size(), 293u);
    EXPECT_EQ(render(std::u16string(59, u'\u00e9')).size(), 296u);
}

TEST(TraceRender, PointersThatAreNoStrings) {
    // Values up to 0xffff are printed as numbers and not followed as addresses; 0xffff is the
    // upper edge of that range.
    EXPECT_STREQ(trace_wstr(nullptr), "(null)");
    EXPECT_STREQ(trace_wstr(pointer_value(0x41)), "#0041");
    EXPECT_STREQ(trace_wstr(pointer_value(0xffff)), "#ffff");
    EXPECT_STREQ(trace_wstr(pointer_value(1)), "#0001");
}

// Readable pages followed by an unmapped one: text placed at the end of
// the readable ones runs into memory that cannot be read.
struct PageEdge {
    char *start;
    std::size_t readable;
};

// Mapping one page too many and then removing it leaves a hole right behind the readable part;
// with just the readable pages mapped, the next page might belong to something else. The caller
// unmaps the rest. Four pages have room for the 10000 bytes of the longest probe text.
PageEdge map_page_edge() {
    auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::size_t readable = 4 * page;
    void *memory =
        mmap(nullptr, readable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(memory, MAP_FAILED);
    munmap(static_cast<char *>(memory) + readable, page);
    return {static_cast<char *>(memory), readable};
}

// The units of `text` placed to end `byte_shift` bytes before the unmapped page.
const WCHAR *at_edge(const PageEdge &edge, const std::u16string &text, std::size_t byte_shift = 0) {
    // Only the units of the string object are copied, without a terminator unless the text
    // contains one. memcpy is needed because an odd shift puts the units at an odd address.
    std::size_t bytes = text.size() * sizeof(WCHAR);
    char *start = edge.start + edge.readable - bytes - byte_shift;
    std::memcpy(start, text.data(), bytes);
    return reinterpret_cast<const WCHAR *>(start);
}

TEST(TraceRender, UnreadableMemory) {
    PageEdge edge = map_page_edge();
    EXPECT_STREQ(trace_wstr(reinterpret_cast<const WCHAR *>(edge.start + edge.readable)),
                 "(invalid)");
    // The read runs off the page after c, and the result is "(invalid)" with no part of the text.
    // The next line passes a count of 4 to include the NUL, which ends the read in time.
    EXPECT_STREQ(trace_wstr(at_edge(edge, u"abc")), "(invalid)");
    EXPECT_STREQ(trace_wstr(at_edge(edge, std::u16string(u"abc", 4))), "L\"abc\"");
    munmap(edge.start, edge.readable);
}

struct ProbeRow {
    std::u16string text;    // placed to end at the unmapped page
    std::size_t byte_shift; // bytes between its end and the unmapped page
    UINT_PTR max_length;
    BOOL expected;
};

TEST(TraceRender, IsBadStringPtrWProbesWithoutFaulting) {
    const UINT_PTR ANY = ~UINT_PTR{0};
    // TRUE means that the text cannot be read. The probe stops at a NUL or after max_length units:
    // "abc" without a NUL is fine for 3 units, bad for 4, and fine for 0, where nothing is read.
    const ProbeRow rows[] = {
        {u"abc", 0, ANY, TRUE},
        {std::u16string(u"abc", 4), 0, ANY, FALSE},
        {u"abc", 0, 3, FALSE},
        {u"abc", 0, 4, TRUE},
        {u"abc", 0, 0, FALSE},
        {u"abc", 1, ANY, TRUE}, // odd address: the unit after c straddles the edge
        {std::u16string(u"ab", 3), 1, ANY, FALSE},
        {std::u16string(5000, u'x'), 0, ANY, TRUE}, // crosses readable pages first
        {std::u16string(5000, u'x') + u'\0', 0, ANY, FALSE},
    };
    PageEdge edge = map_page_edge();
    for (const ProbeRow &row : rows) {
        EXPECT_EQ(IsBadStringPtrW(at_edge(edge, row.text, row.byte_shift), row.max_length),
                  row.expected)
            << row.text.size() << " units, shift " << row.byte_shift;
    }
    EXPECT_TRUE(IsBadStringPtrW(nullptr, 10));
    munmap(edge.start, edge.readable);
}

bool in_ring(const char *copy) {
    return std::any_of(std::begin(trace_ring), std::end(trace_ring),
                       [&](const std::atomic<char *> &slot) { return slot.load() == copy; });
}

TEST(TraceRender, RingFreesTheCopyMade32CallsEarlier) {
    const char *first = trace_strdup("first");
    // The counter is read right after the copy was made, so it still gives that copy's slot; other
    // tests in the process may have moved it already. If the slot is 5, the next 31 copies take 6
    // to 31 and 0 to 4, and the one after them comes back to 5.
    std::uint32_t slot = trace_ring_counter.load() % TRACE_RING_SIZE;
    EXPECT_EQ(trace_ring[slot].load(), first);
    for (int i = 0; i < 31; ++i) {
        trace_strdup("other");
    }
    // 31 more copies: the first one is still alive.
    EXPECT_STREQ(first, "first");
    EXPECT_TRUE(in_ring(first));
    // The 32nd takes its slot and frees it (only once: the sanitizer build
    // would report a second free).
    const char *thirty_third = trace_strdup("last");
    EXPECT_EQ(trace_ring[slot].load(), thirty_third);
    EXPECT_FALSE(in_ring(first));
    EXPECT_STREQ(thirty_third, "last");
}

TEST(TraceRender, SprintfCutsAt199Bytes) {
    EXPECT_STREQ(trace_sprintf("#%04x", 0x41u), "#0041");
    std::string long_text(500, 'q');
    // The cut text is compared as a whole, which also shows that it ends with a terminator after
    // the 199th byte.
    EXPECT_EQ(std::string(trace_sprintf("%s", long_text.c_str())), std::string(199, 'q'));
}

} // namespace
