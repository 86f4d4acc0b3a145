// The program-side entries of the trace services: each runs the platform's
// entry point when ntdll.dll exports one, else the built-in version.
#pragma once

#include "trace/trace.h"

unsigned char dbg_get_channel_flags(TraceChannel *channel);
int dbg_header(int trace_class, TraceChannel *channel, const char *function);
int dbg_output(const char *text);

// A temporary copy of `text` that the caller never frees.
const char *dbg_strdup(const char *text);
