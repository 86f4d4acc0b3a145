// Optional diagnostic records on standard error.
#pragma once

#include <cstdarg>

enum TraceClass : int { TRACE_FIXME = 0, TRACE_ERR = 1, TRACE_WARN = 2, TRACE_TRACE = 3 };

// Its address is handed to the platform's trace entry points: fixed layout.
struct TraceChannel {
    unsigned char flags;
    char name[15];
};
static_assert(sizeof(TraceChannel) == 16, "platform layout");

// The command's own channel, and the two that switch header fields on.
extern TraceChannel trace_channel_tovik;
extern TraceChannel trace_channel_timestamp;
extern TraceChannel trace_channel_pid;

// The channel's flags from the channel-flags service, for a byte that is
// not resolved yet (its bit 7 set).
unsigned char trace_resolved_flags(TraceChannel &channel);

// The call-site gate: one byte test, no call, once the byte is resolved.
// Before that the service is asked, so that no record's arguments are
// rendered for a class that turns out to be off.
inline bool trace_class_enabled(TraceChannel &channel, TraceClass trace_class) {
    unsigned char flags = channel.flags;
    if ((flags & 0x80) != 0) {
        flags = trace_resolved_flags(channel);
    }
    return (flags & (1u << trace_class)) != 0;
}

#if defined(__GNUC__)
#define TRACE_PRINTF_FORMAT(format_index, first_value)                                             \
    __attribute__((format(printf, format_index, first_value)))
#else
#define TRACE_PRINTF_FORMAT(format_index, first_value)
#endif

// Writes one record when its class is on for the channel; -1 when it is off.
int trace_log(TraceClass trace_class, TraceChannel *channel, const char *function,
              const char *format, ...) TRACE_PRINTF_FORMAT(4, 5);
