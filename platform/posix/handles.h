// Linux backend: what a HANDLE points at. Each kind of object embeds a
// PosixHandle first, so that CloseHandle can release any of them.
#pragma once

#include "platform/windows_api.h"

enum class HandleKind : int { standard_stream, process, thread, job, file, find };

struct PosixHandle {
    HandleKind kind;
    // Releases what the object holds and the object itself; null for objects
    // that live for the whole process.
    void (*close)(PosixHandle *self);
};

inline PosixHandle *posix_handle(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return static_cast<PosixHandle *>(handle);
}

// The object behind `handle` when it is of `kind`, else null.
template <typename Object> Object *handle_object(HANDLE handle, HandleKind kind) {
    PosixHandle *object = posix_handle(handle);
    if (object == nullptr || object->kind != kind) {
        return nullptr;
    }
    return static_cast<Object *>(object);
}
