// Linux backend: GetFileAttributesW, from stat.
#include "platform/posix/file_attributes.h"

#include "platform/posix/last_error.h"
#include "platform/posix/paths.h"

#include <cerrno>

DWORD file_attributes_of(const struct stat &status) {
    DWORD attributes = 0;
    if (S_ISDIR(status.st_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

DWORD GetFileAttributesW(LPCWSTR file_name) {
    std::optional<std::string> path = unix_path_of(file_name);
    if (!path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    // stat follows symbolic links: a link counts as what it points at, and
    // a dangling one as absent.
    struct stat status;
    if (stat(path->c_str(), &status) != 0) {
        if (errno == ENOENT) {
            set_missing_path_error(*path);
        } else {
            SetLastError(path_error_of(errno, *path));
        }
        return INVALID_FILE_ATTRIBUTES;
    }
    return file_attributes_of(status);
}
