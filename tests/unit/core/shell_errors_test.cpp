// The shell's numbers read as the Windows errors that describe them.
#include "platform/posix/windows_extras.h"
#include "platform/shell_errors.h"

#include <gtest/gtest.h>

TEST(ShellErrors, EachShellNumberReadsAsItsWindowsError) {
    struct Row {
        DWORD shell_number;
        DWORD error;
    };
    const Row rows[] = {
        {SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
        {SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
        {SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED},
        {SE_ERR_OOM, ERROR_OUTOFMEMORY},
        {ERROR_BAD_FORMAT, ERROR_BAD_FORMAT},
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
