// The trace configuration read from "ZAROZAZUD": default flags and a table
// of per-channel entries, sorted by name.
#pragma once

#include "trace/trace.h"

// Flags of every channel without an entry (fixme and err at first).
extern unsigned char trace_default_flags;
// -1 until the configuration has been read, then the number of entries.
extern int trace_entry_count;
// Entries in increasing strcmp order of name, on the process heap.
extern TraceChannel *trace_entries;
extern int trace_entry_capacity;

// Reads "ZAROZAZUD" into the state above; called once, at the first query.
void trace_read_config();

// The same for `value`, the variable's text (null: not set).
void trace_read_config_from(const char *value);

// Adds an entry for `name` or updates it: flags = (flags & ~clear) | set.
// Names longer than 14 characters have no entry and are ignored.
void trace_set_entry(const char *name, unsigned char set, unsigned char clear);

// The index of the entry for `name` when *found, else where it would go.
int trace_entry_index(const char *name, bool *found);
