// The "ZAROZAZUD" configuration, each case in a fresh process.
#include "tests/unit/core/trace_child.h"
#include "trace/config.h"
#include "trace/services.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Checks how the ZAROZAZUD variable becomes a sorted table of per-channel flags, a default for
// channels without an entry, and a flag byte cached in each channel. Helpers set the variable in a
// child process, trigger the reading there and send the resulting state back as one string, which
// the tests compare with tables of expected strings. The reading happens once per process, so each
// body must set the variable before its first trace call. Flags print as two hex digits.
std::string hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x", value);
    return text;
}

// "name:flags" of every entry, in table order.
std::string entries() {
    // Reads the table as it stands and triggers no reading itself, so callers first make a query
    // or call trace_read_config.
    std::string text;
    for (int i = 0; i < trace_entry_count; ++i) {
        text += (i == 0 ? "" : " ") + std::string(trace_entries[i].name) + ":" +
                hex(trace_entries[i].flags);
    }
    return text;
}

// An unset value removes a variable inherited from the environment, which an empty string would
// not do. Call it inside the child body, so the setting ends with that process.
void configure(const std::optional<std::string> &value) {
    if (value) {
        setenv("ZAROZAZUD", value->c_str(), 1);
    } else {
        unsetenv("ZAROZAZUD");
    }
}

// The first query of each channel, then the state and the channel bytes.
std::string first_queries(const std::optional<std::string> &value) {
    return child_value([&] {
        configure(value);
        // The queries go into locals because the operands of the + below have no fixed order;
        // entries, default and channel bytes must be read after all three.
        std::string tovik = hex(trace_get_channel_flags(&trace_channel_tovik));
        std::string timestamp = hex(trace_get_channel_flags(&trace_channel_timestamp));
        std::string pid = hex(trace_get_channel_flags(&trace_channel_pid));
        return "[" + entries() + "] default=" + hex(trace_default_flags) + " " + tovik + " " +
               timestamp + " " + pid + " bytes=" + hex(trace_channel_tovik.flags) + "/" +
               hex(trace_channel_timestamp.flags) + "/" + hex(trace_channel_pid.flags);
    });
}

// The entries that a value leaves, for the edges that only concern the table.
std::string entries_of(const std::string &value) {
    return child_value([&] {
        configure(value);
        // No channel is queried here, so the reading has to be asked for.
        trace_read_config();
        return "[" + entries() + "] default=" + hex(trace_default_flags);
    });
}

struct QueryRow {
    std::optional<std::string> value;
    const char *expected; // [entries] default, tovik, timestamp, pid, channel bytes
};

const QueryRow QUERY_ROWS[] = {
    {std::nullopt, "[] default=03 03 03 03 bytes=03/03/03"},
    {"", "[] default=03 03 03 03 bytes=03/03/03"},
    {"warn+tovik", "[tovik:07] default=03 07 03 03 bytes=ff/03/03"},
    {"+tovik", "[tovik:ff] default=03 ff 03 03 bytes=ff/03/03"},
    {"tovik", "[tovik:ff] default=03 ff 03 03 bytes=ff/03/03"},
    {"-tovik", "[tovik:00] default=03 00 03 03 bytes=ff/03/03"},
    {"warn+tovik,err-tovik", "[tovik:05] default=03 05 03 03 bytes=ff/03/03"},
    {"trace+all", "[] default=0b 0b 0b 0b bytes=0b/0b/0b"},
    {"+all", "[] default=ff ff ff ff bytes=ff/ff/ff"},
    {"-all", "[] default=00 00 00 00 bytes=00/00/00"},
    {"fixme-all", "[] default=02 02 02 02 bytes=02/02/02"},
    {"+timestamp,+pid", "[pid:ff timestamp:ff] default=03 03 ff ff bytes=03/ff/ff"},
    {"trace+timestamp", "[timestamp:0b] default=03 03 0b 03 bytes=03/ff/03"},
    {"trace+all,-pid", "[pid:00] default=0b 0b 0b 00 bytes=0b/0b/ff"},
    {"warn+tovik,-all", "[tovik:07] default=00 07 00 00 bytes=ff/00/00"},
    {"-all,warn+tovik", "[tovik:04] default=00 04 00 00 bytes=ff/00/00"},
    {"WARN+tovik", "[] default=03 03 03 03 bytes=03/03/03"},
    {"foo+tovik", "[] default=03 03 03 03 bytes=03/03/03"},
    // a class is named whole: neither a part of its name nor more
    {"war+tovik", "[] default=03 03 03 03 bytes=03/03/03"},
    {"warning+tovik", "[] default=03 03 03 03 bytes=03/03/03"},
    {"t-all", "[] default=03 03 03 03 bytes=03/03/03"},
    {",,+tovik,", "[tovik:ff] default=03 ff 03 03 bytes=ff/03/03"},
};

TEST(TraceConfig, FirstQueryOfEachChannel) {
    for (const QueryRow &row : QUERY_ROWS) {
        EXPECT_EQ(first_queries(row.value), row.expected) << row.value.value_or("(unset)");
    }
}

struct EntryRow {
    std::string value;
    const char *expected;
};

// The first sign splits a piece, so "err+a+b" names "a+b" and "+-tovik" names "-tovik". Names of
// 15 bytes or more, and empty ones, leave no entry. A repeated name updates its entry:
// "-x,warn+x,trace+x" goes 00, 04, 0c. Order is by unsigned byte, which puts \xe9 after \x7f.
const EntryRow ENTRY_ROWS[] = {
    {"abcdefghijklmn", "[abcdefghijklmn:ff] default=03"},
    {"abcdefghijklmno", "[] default=03"},
    {"warn+abcdefghijklmno", "[] default=03"},
    {"trace+,+,-", "[] default=03"},
    {"err+a+b", "[a+b:03] default=03"},
    {"+-tovik", "[-tovik:ff] default=03"},
    {" warn+tovik", "[] default=03"},
    {"tovik ,tovik", "[tovik:ff tovik :ff] default=03"},
    {"b,a,c,a", "[a:ff b:ff c:ff] default=03"},
    {"-x,warn+x,trace+x", "[x:0c] default=03"},
    {"ALL,-all", "[ALL:ff] default=00"},
    {"+,-,++,--,+-,,,", "[+:ff -:ff] default=03"},
    {"\xe9t\xe9,z,\x7f", "[z:ff \x7f:ff \xe9t\xe9:ff] default=03"},
};

TEST(TraceConfig, EntriesOfEdgeValues) {
    for (const EntryRow &row : ENTRY_ROWS) {
        EXPECT_EQ(entries_of(row.value), row.expected) << row.value;
    }
}

// Distinct names c00, c01, ... in reverse order, so that each goes first.
std::string reversed_names(int count) {
    std::string value;
    for (int i = count - 1; i >= 0; --i) {
        char name[16];
        // Three padded digits make byte order equal number order up to 1000 names; beyond that,
        // "c1000" would sort before "c101".
        std::snprintf(name, sizeof name, "c%03d", i);
        value += std::string(value.empty() ? "" : ",") + name;
    }
    return value;
}

// Capacity and whether every entry is in strictly increasing name order and
// found by the flags query.
std::string table_shape(const std::string &value) {
    return child_value([&] {
        configure(value);
        trace_read_config();
        bool ordered = true;
        for (int i = 0; i < trace_entry_count; ++i) {
            // A strict comparison also rules out duplicates, and one failure keeps the result
            // false for the rest of the loop.
            ordered = ordered &&
                      (i == 0 || std::strcmp(trace_entries[i - 1].name, trace_entries[i].name) < 0);
            // The byte ff marks a channel not yet settled, so the query has to search the table.
            TraceChannel channel = {0xff, ""};
            std::memcpy(channel.name, trace_entries[i].name, sizeof channel.name);
            // 05 is neither the ff these names are given nor the default 03, so getting it back
            // proves that the search reached this very entry.
            trace_entries[i].flags = 0x05;
            ordered = ordered && trace_get_channel_flags(&channel) == 0x05;
        }
        return std::to_string(trace_entry_count) + " in " + std::to_string(trace_entry_capacity) +
               (ordered ? " ordered" : " disordered");
    });
}

struct GrowthRow {
    int names;
    const char *expected;
};

// 16 names still fit the first 16 places and the 17th doubles them; 500 names need 512 = 16 * 2^5.
const GrowthRow GROWTH_ROWS[] = {
    {1, "1 in 16 ordered"},   {16, "16 in 16 ordered"},    {17, "17 in 32 ordered"},
    {33, "33 in 64 ordered"}, {500, "500 in 512 ordered"},
};

TEST(TraceConfig, TableGrowsByDoublingAndStaysOrdered) {
    for (const GrowthRow &row : GROWTH_ROWS) {
        EXPECT_EQ(table_shape(reversed_names(row.names)), row.expected) << row.names;
    }
}

TEST(TraceConfig, NamesOfEveryLengthUpTo20) {
    std::string value;
    for (int length = 0; length <= 20; ++length) {
        value += std::string(length, 'n') + ",";
    }
    // Lengths 15 to 20 are dropped whole, not cut to 14. A shorter run of n is a prefix of the
    // longer ones and sorts first, so the expected order is by length.
    std::string expected = "[";
    for (int length = 1; length <= 14; ++length) {
        expected += (length == 1 ? "" : " ") + std::string(length, 'n') + ":ff";
    }
    EXPECT_EQ(entries_of(value), expected + "] default=03");
}

TEST(TraceConfig, LongValueOfSeparatorsAndSigns) {
    std::string value;
    while (value.size() < 100000) {
        // Of each 24-byte round just "+-" and "-+" name something: "-" with ff and "+" with 00.
        // The other pieces are empty or lack a name, so 4167 rounds leave two entries.
        value += ",+,-,,trace-,err+,+-,-+,";
    }
    value += "warn+tovik";
    EXPECT_EQ(entries_of(value), "[+:00 -:ff tovik:07] default=03");
}

TEST(TraceConfig, ReadOncePerProcess) {
    std::string seen = child_value([] {
        setenv("ZAROZAZUD", "warn+tovik", 1);
        unsigned first = trace_get_channel_flags(&trace_channel_tovik);
        setenv("ZAROZAZUD", "-all", 1);
        // Pid has not been queried before, so its 03 comes from the settled default and not from a
        // cached byte; a second reading would give 00.
        unsigned later = trace_get_channel_flags(&trace_channel_pid);
        return hex(first) + " " + hex(later) + " " + entries();
    });
    EXPECT_EQ(seen, "07 03 tovik:07");
}

} // namespace
