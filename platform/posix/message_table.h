// Linux backend: the built-in message table and the system texts, generated
// at build time from messages/table/ (the same source as the Windows
// string-table resource). Offsets into one array of texts rather than
// pointers, so that the tables need no relocation when the command loads.
#pragma once

#include "platform/wide_text.h"

#include <cstddef>
#include <span>

// A text of `table_texts`: `length` units from `offset`, with a NUL after
// them; `id` is a message id or an error number. Each table is sorted by
// LANGID, then id.
struct TableEntry {
    WORD langid;
    WORD length;
    DWORD id;
    DWORD offset;
};

extern const WCHAR table_texts[];
extern const TableEntry message_table[];
extern const std::size_t message_table_size;
extern const TableEntry system_text_table[];
extern const std::size_t system_text_table_size;

// The text of `id` in `langid`, else in English (United States); an empty
// view when neither has one.
WideView find_table_text(std::span<const TableEntry> table, WORD langid, DWORD id);
