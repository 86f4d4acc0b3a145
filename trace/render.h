// Short, printable renderings of values for a "%s" of a trace record.
#pragma once

#include "platform/windows_api.h"
#include "trace/trace.h"

#include <atomic>
#include <cstdint>

constexpr std::uint32_t TRACE_RING_SIZE = 32;

// The slots of the built-in temporary-string service: each holds the copy
// made TRACE_RING_SIZE calls ago at most.
extern std::atomic<char *> trace_ring[TRACE_RING_SIZE];
extern std::atomic<std::uint32_t> trace_ring_counter;

// The built-in temporary-string service: a ring of 32 copies.
const char *trace_strdup(const char *text);

// A temporary string holding the formatted text, at most 199 bytes.
const char *trace_sprintf(const char *format, ...) TRACE_PRINTF_FORMAT(1, 2);

// "(null)", "#%04x" for small numbers, "(invalid)", or L"..." with escapes.
const char *trace_wstr(const WCHAR *text);
