// The record entry and the process-wide channel records.
#include "trace/trace.h"

#include "trace/entry_points.h"

#include <cstdio>

TraceChannel trace_channel_tovik = {0xff, "tovik"};
TraceChannel trace_channel_timestamp = {0xff, "timestamp"};
TraceChannel trace_channel_pid = {0xff, "pid"};

namespace {

// Formats a record's message, cut at 1023 bytes, and hands it on.
int trace_vprintf(const char *format, va_list values) TRACE_PRINTF_FORMAT(1, 0);

int trace_vprintf(const char *format, va_list values) {
    char message[1024];
    std::vsnprintf(message, sizeof message, format, values);
    message[sizeof message - 1] = '\0';
    return dbg_output(message);
}

} // namespace

unsigned char trace_resolved_flags(TraceChannel &channel) {
    return dbg_get_channel_flags(&channel);
}

int trace_log(TraceClass trace_class, TraceChannel *channel, const char *function,
              const char *format, ...) {
    // A leading 0x01 asks for a record without the class, channel and
    // function part.
    const char *message_format = format;
    if (message_format[0] == '\x01') {
        ++message_format;
        function = nullptr;
    }
    int header = dbg_header(trace_class, channel, function);
    if (header == -1) {
        return -1;
    }
    va_list values;
    va_start(values, format);
    int message = trace_vprintf(message_format, values);
    va_end(values);
    // Wraps like the 32-bit addition it stands for, without overflow.
    return static_cast<int>(static_cast<unsigned>(header) + static_cast<unsigned>(message));
}
