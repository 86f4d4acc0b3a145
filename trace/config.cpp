// Reading "ZAROZAZUD": items "class+channel", "class-channel", "+channel",
// "-channel" or "channel", separated by ','; "all" stands for the default.
#include "trace/config.h"

#include "platform/windows_api.h"
#include "trace/duplicate.h"
#include "trace/services.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

unsigned char trace_default_flags = 0x03;
int trace_entry_count = -1;
TraceChannel *trace_entries = nullptr;
int trace_entry_capacity = 0;

namespace {

constexpr std::size_t MAX_NAME_LENGTH = sizeof(TraceChannel::name) - 1;
constexpr int FIRST_CAPACITY = 16;

unsigned char apply(unsigned char flags, unsigned char set, unsigned char clear) {
    return static_cast<unsigned char>((flags & ~clear) | set);
}

// The bit of the class named by the `length` bytes at `text`; 0 for none.
unsigned char class_bit(const char *text, std::size_t length) {
    for (std::size_t i = 0; i < std::size(trace_class_names); ++i) {
        const char *name = trace_class_names[i];
        if (std::strlen(name) == length && std::memcmp(text, name, length) == 0) {
            return static_cast<unsigned char>(1u << i);
        }
    }
    return 0;
}

// Doubles the table (16 entries at first); false when the heap says no, and
// then the table stays as it was.
bool grow_table() {
    if (trace_entry_capacity > INT_MAX / 2) {
        return false;
    }
    int capacity = trace_entry_capacity == 0 ? FIRST_CAPACITY : trace_entry_capacity * 2;
    SIZE_T bytes = static_cast<SIZE_T>(capacity) * sizeof(TraceChannel);
    void *table = trace_entries == nullptr ? HeapAlloc(GetProcessHeap(), 0, bytes)
                                           : HeapReAlloc(GetProcessHeap(), 0, trace_entries, bytes);
    if (table == nullptr) {
        return false;
    }
    trace_entries = static_cast<TraceChannel *>(table);
    trace_entry_capacity = capacity;
    return true;
}

// One item, e.g. "warn+tovik" (set 0x04), "-tovik" (clear 0xff), "tovik"
// (set 0xff). Unknown class names and empty channel names are ignored.
void process_item(const char *item) {
    std::size_t before_sign = std::strcspn(item, "+-");
    const char *p = item[before_sign] == '\0' ? item : item + before_sign;
    unsigned char set = 0xff;
    unsigned char clear = 0;
    if (p != item) {
        unsigned char bit = class_bit(item, before_sign);
        if (bit == 0) {
            return;
        }
        set = *p == '+' ? bit : 0;
        clear = *p == '+' ? 0 : bit;
    } else if (*p == '-') {
        set = 0;
        clear = 0xff;
    }
    if (*p == '+' || *p == '-') {
        ++p;
    }
    if (*p == '\0') {
        return;
    }
    if (std::strcmp(p, "all") == 0) {
        trace_default_flags = apply(trace_default_flags, set, clear);
        return;
    }
    trace_set_entry(p, set, clear);
}

} // namespace

int trace_entry_index(const char *name, bool *found) {
    int lo = 0;
    int hi = trace_entry_count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int order = std::strcmp(name, trace_entries[mid].name);
        if (order == 0) {
            *found = true;
            return mid;
        }
        if (order < 0) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    *found = false;
    return lo;
}

void trace_set_entry(const char *name, unsigned char set, unsigned char clear) {
    std::size_t length = std::strlen(name);
    if (length > MAX_NAME_LENGTH) {
        return;
    }
    bool found = false;
    int index = trace_entry_index(name, &found);
    if (found) {
        trace_entries[index].flags = apply(trace_entries[index].flags, set, clear);
        return;
    }
    // Without room the item is dropped; the entries made so far still count.
    if (trace_entry_count == trace_entry_capacity && !grow_table()) {
        return;
    }
    TraceChannel *entry = trace_entries + index;
    std::memmove(entry + 1, entry,
                 static_cast<std::size_t>(trace_entry_count - index) * sizeof(TraceChannel));
    std::memcpy(entry->name, name, length + 1);
    // A new entry starts from the default flags of this moment.
    entry->flags = apply(trace_default_flags, set, clear);
    ++trace_entry_count;
}

void trace_read_config() {
    trace_read_config_from(std::getenv("ZAROZAZUD"));
}

void trace_read_config_from(const char *value) {
    // From here on the configuration counts as read, whatever follows.
    trace_entry_count = 0;
    if (value == nullptr) {
        return;
    }
    char *copy = narrow_duplicate(value);
    if (copy == nullptr) {
        return;
    }
    char *item = copy;
    for (;;) {
        char *comma = std::strchr(item, ',');
        if (comma != nullptr) {
            *comma = '\0';
        }
        process_item(item);
        if (comma == nullptr) {
            break;
        }
        item = comma + 1;
    }
    std::free(copy);
}
