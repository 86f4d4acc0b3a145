// Linux backend, errors: the tables from errno to Windows errors and to the
// shell's numbers, and the overrides of the contexts that read some errno
// values otherwise.
#include "platform/linux/runtime/errors.h"

#include <cerrno>
#include <optional>
#include <span>

namespace {

struct ErrnoMeaning {
    int unix_error;
    DWORD number;
};

constexpr ErrnoMeaning WINDOWS_ERRORS[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {ETXTBSY, ERROR_ACCESS_DENIED},
    {ENOEXEC, ERROR_BAD_EXE_FORMAT},
    {ELIBBAD, ERROR_BAD_EXE_FORMAT},
    // The arguments and environment exceed what a program can be given.
    {E2BIG, ERROR_BAD_ARGUMENTS},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EAGAIN, ERROR_NOT_ENOUGH_MEMORY},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EINVAL, ERROR_INVALID_PARAMETER},
};

// The Windows errors of the table that say a resource ran out.
constexpr DWORD RESOURCE_LIMITS[] = {ERROR_NOT_ENOUGH_MEMORY, ERROR_TOO_MANY_OPEN_FILES,
                                     ERROR_BAD_ARGUMENTS};

// Input and output errors and the like.
constexpr DWORD OTHER_WINDOWS_ERROR = ERROR_CANT_ACCESS_FILE;

// A process limit is no lack of memory.
constexpr ErrnoMeaning PROCESS_START_OVERRIDES[] = {
    {EAGAIN, ERROR_NO_PROC_SLOTS},
};

// A write tells a reader that has gone, a full disk and a closed
// descriptor apart; any other failure of a write is a write fault.
constexpr ErrnoMeaning WRITE_ERRORS[] = {
    {EPIPE, ERROR_NO_DATA},
    {ENOSPC, ERROR_DISK_FULL},
    {EBADF, ERROR_INVALID_HANDLE},
};

constexpr DWORD OTHER_WRITE_ERROR = ERROR_WRITE_FAULT;

constexpr ErrnoMeaning SHELL_ERRORS[] = {
    {ENOENT, SE_ERR_FNF},
    {ENOTDIR, SE_ERR_PNF},
    {EACCES, SE_ERR_ACCESSDENIED},
    {ENOMEM, SE_ERR_OOM},
    // The Windows errors of the limits, which the shell has no number for.
    {EAGAIN, ERROR_NO_PROC_SLOTS},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {E2BIG, ERROR_BAD_ARGUMENTS},
    // The shell reports an executable it cannot run as a bad format.
    {ENOEXEC, ERROR_BAD_FORMAT},
};

std::optional<DWORD> meaning_in(std::span<const ErrnoMeaning> table, int error) {
    for (const ErrnoMeaning &entry : table) {
        if (entry.unix_error == error) {
            return entry.number;
        }
    }
    return std::nullopt;
}

} // namespace

DWORD error_from_errno(int error) {
    return meaning_in(WINDOWS_ERRORS, error).value_or(OTHER_WINDOWS_ERROR);
}

DWORD error_of_process_start(int error) {
    return meaning_in(PROCESS_START_OVERRIDES, error).value_or(error_from_errno(error));
}

DWORD error_of_write(int error) {
    return meaning_in(WRITE_ERRORS, error).value_or(OTHER_WRITE_ERROR);
}

bool is_resource_limit(int error) {
    std::optional<DWORD> meaning = meaning_in(WINDOWS_ERRORS, error);
    for (DWORD limit : RESOURCE_LIMITS) {
        if (meaning == limit) {
            return true;
        }
    }
    return false;
}

DWORD shell_error_from_errno(int error, DWORD other) {
    return meaning_in(SHELL_ERRORS, error).value_or(other);
}
