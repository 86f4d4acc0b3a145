// The shell's error numbers, which a failed open leaves in hInstApp, as the
// Windows error numbers whose texts describe them. Both builds read the
// shell's number through this one table: the system's texts for the
// numbers themselves describe other errors (31 is a device failure, 32 a
// sharing violation).
#pragma once

#include "platform/windows_api.h"

struct ShellNumberError {
    DWORD shell_number;
    DWORD error;
};

// Numbers from 2 to 11 are Windows errors already; so is any number that
// the table does not hold.
constexpr ShellNumberError SHELL_NUMBER_ERRORS[] = {
    {SE_ERR_OOM, ERROR_OUTOFMEMORY},
    {SE_ERR_SHARE, ERROR_SHARING_VIOLATION},
    {SE_ERR_ASSOCINCOMPLETE, ERROR_NO_ASSOCIATION},
    {SE_ERR_DDETIMEOUT, ERROR_DDE_FAIL},
    {SE_ERR_DDEFAIL, ERROR_DDE_FAIL},
    {SE_ERR_DDEBUSY, ERROR_DDE_FAIL},
    {SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
    {SE_ERR_DLLNOTFOUND, ERROR_DLL_NOT_FOUND},
};

constexpr DWORD error_of_shell_number(DWORD shell_number) {
    for (const ShellNumberError &entry : SHELL_NUMBER_ERRORS) {
        if (entry.shell_number == shell_number) {
            return entry.error;
        }
    }
    return shell_number;
}
