// The trace services: their program-side entries, which call the platform's
// entry points when ntdll.dll exports them, and the built-in versions.
#pragma once

#include "platform/windows_api.h"
#include "trace/trace.h"

#include <atomic>
#include <cstdarg>

// Names of the classes 0 to 3, as headers show them.
extern const char *const trace_class_names[4];

// The thread whose last output did not end with a newline; 0 when it did.
extern std::atomic<DWORD> trace_midline_thread;

// Program-side entries, resolved at their first call.
unsigned char dbg_get_channel_flags(TraceChannel *channel);
int dbg_header(int trace_class, TraceChannel *channel, const char *function);
int dbg_output(const char *text);

// Built-in versions.
unsigned char trace_get_channel_flags(TraceChannel *channel);
int trace_header(int trace_class, TraceChannel *channel, const char *function);
int trace_output(const char *text);

// Formats a record's message (cut at 1023 bytes) and hands it to dbg_output.
int trace_vprintf(const char *format, va_list values) TRACE_PRINTF_FORMAT(1, 0);
