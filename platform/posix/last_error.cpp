// Linux backend: the thread's last-error value.
#include "platform/posix/last_error.h"

#include "platform/posix/paths.h"

#include <cerrno>

namespace {
thread_local DWORD last_error = ERROR_SUCCESS;
// A failed look-up whose error is still to be worked out.
thread_local bool missing_pending = false;
thread_local std::string missing_path;
} // namespace

void set_missing_path_error(std::string unix_path) {
    missing_path = std::move(unix_path);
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
