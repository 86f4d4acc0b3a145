// Linux backend: process attribute lists. Only the machine attribute means
// something here.
#include "platform/posix/attributes.h"

namespace {

// Header plus `count` entries in one block. With eight-byte pointers the header takes 8 bytes and
// an entry 24, so one attribute needs 32.
SIZE_T list_size(DWORD count) {
    return sizeof(PROC_THREAD_ATTRIBUTE_LIST) + count * sizeof(ProcThreadAttribute);
}

} // namespace

static_assert(sizeof(PROC_THREAD_ATTRIBUTE_LIST) % alignof(ProcThreadAttribute) == 0,
              "entries follow the header without padding");

// Only the first `list->count` entries hold values; the space behind them, up to `capacity`, is
// still whatever the caller's buffer contained.
ProcThreadAttribute *attribute_entries(LPPROC_THREAD_ATTRIBUTE_LIST list) {
    return reinterpret_cast<ProcThreadAttribute *>(list + 1);
}

// Reads `list->count`, so `list` must not be null and must have been initialised. The result
// points into the caller's buffer.
const ProcThreadAttribute *find_attribute(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD_PTR attribute) {
    ProcThreadAttribute *entries = attribute_entries(list);
    for (DWORD i = 0; i < list->count; ++i) {
        if (entries[i].attribute == attribute) {
            return &entries[i];
        }
    }
    return nullptr;
}

BOOL InitializeProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD attribute_count,
                                       DWORD flags, PSIZE_T size) {
    if (flags != 0 || size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // On success `*size` keeps the caller's value; it is overwritten only when the size is being
    // asked for.
    SIZE_T needed = list_size(attribute_count);
    // As on Windows, a null list or a small buffer asks for the size.
    if (list == nullptr || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *list = PROC_THREAD_ATTRIBUTE_LIST{attribute_count, 0};
    return TRUE;
}

BOOL UpdateProcThreadAttribute(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD flags, DWORD_PTR attribute,
                               PVOID value, SIZE_T size, PVOID previous_value,
                               PSIZE_T return_size) {
    if (attribute != PROC_THREAD_ATTRIBUTE_MACHINE_TYPE) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // The machine is a 16-bit value; each attribute appears once.
    if (list == nullptr || flags != 0 || value == nullptr || size != sizeof(WORD) ||
        previous_value != nullptr || return_size != nullptr ||
        find_attribute(list, attribute) != nullptr || list->count == list->capacity) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Stores the pointer, not the 16-bit value behind it. The capacity test above keeps the index
    // inside the buffer, and since a duplicate is refused, a list holds at most this one entry
    // whatever its capacity.
    attribute_entries(list)[list->count++] = ProcThreadAttribute{attribute, size, value};
    return TRUE;
}
