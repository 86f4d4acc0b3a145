// Linux backend: the built-in message table, generated at build time from
// messages/table/ (the same source as the Windows string-table resource).
#pragma once

#include "platform/windows_api.h"

#include <cstddef>

struct MessageTableEntry {
    WORD langid;
    UINT id;
    const WCHAR *text;
};

extern const MessageTableEntry message_table[];
extern const std::size_t message_table_size;
