// The built-in channel-flags, header and output services.
#include "trace/services.h"

#include "trace/config.h"
#include "trace/entry_points.h"

#include <cstdio>
#include <cstring>

// Filters records by channel and class and writes them to standard error, header first and message
// text second. Flags come from the configuration, read at the first query. The output step
// remembers which thread left its line unfinished, so that thread's next record continues the line
// without a header.
const char *const trace_class_names[4] = {"fixme", "err", "warn", "trace"};

std::atomic<DWORD> trace_midline_thread{0};

namespace {

constexpr unsigned char UNRESOLVED = 0x80;
constexpr unsigned char TRACE_BIT = 1u << TRACE_TRACE;

bool class_is_on(unsigned char flags, int trace_class) {
    // A class beyond the byte's bits is never on.
    return static_cast<unsigned>(trace_class) < 8 && (flags & (1u << trace_class)) != 0;
}

// Whether a header-field channel ("timestamp", "pid") has its trace class on.
bool field_is_on(TraceChannel &channel) {
    return (channel.flags & TRACE_BIT) != 0 && (dbg_get_channel_flags(&channel) & TRACE_BIT) != 0;
}

// Appends formatted text at `used` within the buffer and returns the new
// length; the text is cut at the buffer's end and stays NUL-terminated.
std::size_t append(char *buffer, std::size_t size, std::size_t used, const char *format, ...)
    TRACE_PRINTF_FORMAT(4, 5);
std::size_t append(char *buffer, std::size_t size, std::size_t used, const char *format, ...) {
    va_list values;
    va_start(values, format);
    std::vsnprintf(buffer + used, size - used, format, values);
    va_end(values);
    buffer[size - 1] = '\0';
    // Measures what was stored, since vsnprintf returns the uncut length; `used` thus stays below
    // `size` and `size - used` cannot wrap.
    return used + std::strlen(buffer + used);
}

} // namespace

unsigned char trace_get_channel_flags(TraceChannel *channel) {
    if (trace_entry_count == -1) {
        trace_read_config();
    }
    bool found = false;
    int index = trace_entry_index(channel->name, &found);
    if (found) {
        // The channel's byte stays unresolved here, so its call-site gate keeps asking the
        // service.
        return trace_entries[index].flags;
    }
    if ((channel->flags & UNRESOLVED) != 0) {
        channel->flags = trace_default_flags;
    }
    return trace_default_flags;
}

int trace_header(int trace_class, TraceChannel *channel, const char *function) {
    if (!class_is_on(dbg_get_channel_flags(channel), trace_class)) {
        return -1;
    }
    DWORD thread = GetCurrentThreadId();
    if (trace_midline_thread.load(std::memory_order_relaxed) == thread) {
        // Zero, unlike -1, lets trace_log go on to the message.
        return 0;
    }
    char header[200];
    std::size_t used = 0;
    header[0] = '\0';
    if (field_is_on(trace_channel_timestamp)) {
        unsigned ticks = GetTickCount();
        // 12345 ticks give " 12.345:".
        used = append(header, sizeof header, used, "%3u.%03u:", ticks / 1000, ticks % 1000);
    }
    if (field_is_on(trace_channel_pid)) {
        used = append(header, sizeof header, used,
                      "%04x:", static_cast<unsigned>(GetCurrentProcessId()));
    }
    used = append(header, sizeof header, used, "%04x:", static_cast<unsigned>(thread));
    // The unsigned comparison keeps negative classes and classes 4 to 7, which can pass
    // class_is_on, from indexing past the four names.
    if (function != nullptr && static_cast<unsigned>(trace_class) <= TRACE_TRACE) {
        used = append(header, sizeof header, used, "%s:%s:%s ", trace_class_names[trace_class],
                      channel->name, function);
    }
    return static_cast<int>(std::fwrite(header, 1, used, stderr));
}

int trace_output(const char *text) {
    std::size_t length = std::strlen(text);
    if (length == 0) {
        return 0;
    }
    // Output from another thread replaces the stored id, so the interrupted thread's next record
    // gets a header again.
    trace_midline_thread.exchange(text[length - 1] == '\n' ? 0 : GetCurrentThreadId());
    return static_cast<int>(std::fwrite(text, 1, length, stderr));
}
