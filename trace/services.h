// The built-in versions of the trace services, which run when ntdll.dll
// exports no entry points of its own.
#pragma once

#include "platform/windows_api.h"
#include "trace/trace.h"

#include <atomic>

// Names of the classes 0 to 3, as headers show them.
extern const char *const trace_class_names[4];

// The thread whose last output did not end with a newline; 0 when it did.
extern std::atomic<DWORD> trace_midline_thread;

unsigned char trace_get_channel_flags(TraceChannel *channel);
int trace_header(int trace_class, TraceChannel *channel, const char *function);
int trace_output(const char *text);
