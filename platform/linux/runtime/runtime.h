// Linux backend, runtime state: what a HANDLE points at, the last error
// worked out when it is read, and how the process ends.
#pragma once

#include "platform/linux/runtime/windows_extras.h"

#include <initializer_list>
#include <string>
#include <string_view>

// What a HANDLE points at. Each kind of object embeds a HandleHeader first,
// so that CloseHandle can release any of them.

enum class HandleKind : int { standard_stream, process, thread, job, file, find };

struct HandleHeader {
    HandleKind kind;
    // Releases what the object holds and the object itself; null for objects
    // that live for the whole process.
    void (*close)(HandleHeader *self);
};

inline HandleHeader *handle_header(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return static_cast<HandleHeader *>(handle);
}

// The object behind `handle` when it is of `kind`, else null.
template <typename Object> Object *handle_object(HANDLE handle, HandleKind kind) {
    HandleHeader *object = handle_header(handle);
    if (object == nullptr || object->kind != kind) {
        return nullptr;
    }
    return static_cast<Object *>(object);
}

// A last error that is worked out only when it is read.

// The last error of a look-up that failed where telling two errors apart
// costs a second look-up, as ENOENT does (a missing folder on the way, or
// the file): `work_out` gives it for `subject` when GetLastError asks,
// which the search, trying every suffix in every PATH folder, never does.
// The layer above that knows the look-up passes it, so that this layer
// needs none of it. `subject` is referenced, not copied: it must stay as
// it is until the process ends.
void set_deferred_error(DWORD (*work_out)(const char *subject), const char *subject);

// Closes every descriptor above the standard streams but those `kept`.
void close_descriptors_except(std::initializer_list<int> kept);

// How the process ends.

// From now on ExitProcess with 128 + `number`, the exit code of a child
// that signal `number` ended, ends this process by that signal itself: a shell that
// runs the command in a loop then sees the interruption, as it would for
// the child, and stops.
void relay_signal_at_exit(int number);

// Ends the process by signal `number`, without leaving a core dump: the
// fault was a child's, and the user asked for it. Returns only when the
// signal does not end a process.
void end_by_signal(int number);
