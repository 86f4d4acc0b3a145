// The shell's numbers read as the Windows errors that describe them.
#include "platform/shell_errors.h"

#include <gtest/gtest.h>

// The numbers from 2 to 11 are Windows errors already, and the core names
// none of them as a shell number: they are written as the numbers the
// shell leaves in hInstApp.
TEST(ShellErrors, EachShellNumberReadsAsItsWindowsError) {
    struct Row {
        DWORD shell_number;
        DWORD error;
    };
    const Row rows[] = {
        {2, ERROR_FILE_NOT_FOUND}, // SE_ERR_FNF
        {3, ERROR_PATH_NOT_FOUND}, // SE_ERR_PNF
        {5, ERROR_ACCESS_DENIED},  // SE_ERR_ACCESSDENIED
        {11, 11},                  // ERROR_BAD_FORMAT, an invalid image
        {SE_ERR_OOM, ERROR_OUTOFMEMORY},
        {SE_ERR_SHARE, ERROR_SHARING_VIOLATION},
        {SE_ERR_ASSOCINCOMPLETE, ERROR_NO_ASSOCIATION},
        {SE_ERR_DDETIMEOUT, ERROR_DDE_FAIL},
        {SE_ERR_DDEFAIL, ERROR_DDE_FAIL},
        {SE_ERR_DDEBUSY, ERROR_DDE_FAIL},
        {SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
        {SE_ERR_DLLNOTFOUND, ERROR_DLL_NOT_FOUND},
        {ERROR_INVALID_NAME, ERROR_INVALID_NAME},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(error_of_shell_number(row.shell_number), row.error) << row.shell_number;
    }
}
