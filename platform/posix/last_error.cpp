// Linux backend: the thread's last-error value.
#include "platform/posix/last_error.h"

#include "platform/posix/paths.h"

#include <cerrno>
#include <climits>
#include <cstring>

namespace {
// Plain values only: a thread-local object with a destructor would make
// the C library allocate at its first use, and fail the command when
// memory runs out.
thread_local DWORD last_error = ERROR_SUCCESS;
// A failed look-up whose error is still to be worked out.
thread_local bool missing_pending = false;
thread_local char missing_path[PATH_MAX];
} // namespace

void set_missing_path_error(const std::string &unix_path) {
    // A longer path cannot name an existing file anyway; its error is
    // worked out at once.
    if (unix_path.size() >= sizeof missing_path) {
        SetLastError(path_error_of(ENOENT, unix_path));
        return;
    }
    std::memcpy(missing_path, unix_path.c_str(), unix_path.size() + 1);
    missing_pending = true;
}

DWORD GetLastError() {
    if (missing_pending) {
        missing_pending = false;
        last_error = path_error_of(ENOENT, missing_path);
    }
    return last_error;
}

void SetLastError(DWORD error) {
    missing_pending = false;
    last_error = error;
}
