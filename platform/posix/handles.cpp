// Linux backend: CloseHandle for every kind of handle.
#include "platform/posix/handles.h"

BOOL CloseHandle(HANDLE object) {
    PosixHandle *handle = posix_handle(object);
    if (handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (handle->close != nullptr) {
        handle->close(handle);
    }
    return TRUE;
}
