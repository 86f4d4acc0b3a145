// Linux backend: errno values as Windows error numbers.
#include "platform/posix/errors.h"

#include <cerrno>

DWORD error_from_errno(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
        return ERROR_ACCESS_DENIED;
    case ENOEXEC:
    case ELIBBAD:
        return ERROR_BAD_EXE_FORMAT;
    // The command line exceeds what a program can be given.
    case E2BIG:
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
    case EAGAIN:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        // Input and output errors and the like.
        return ERROR_CANT_ACCESS_FILE;
    }
}

DWORD error_of_process_start(int error) {
    return error == EAGAIN ? ERROR_NO_PROC_SLOTS : error_from_errno(error);
}
