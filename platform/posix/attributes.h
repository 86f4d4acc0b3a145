// Linux backend: the layout of a process attribute list, which lives in the
// caller's buffer: a header, then `capacity` entries.
#pragma once

#include "platform/windows_api.h"

struct ProcThreadAttribute {
    DWORD_PTR attribute;
    SIZE_T size;
    PVOID value; // the caller's value, which must outlive the launch
};

struct PROC_THREAD_ATTRIBUTE_LIST {
    DWORD capacity;
    DWORD count;
};

// The entries, which follow the header.
ProcThreadAttribute *attribute_entries(LPPROC_THREAD_ATTRIBUTE_LIST list);

// The entry for `attribute`, or null.
const ProcThreadAttribute *find_attribute(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD_PTR attribute);
