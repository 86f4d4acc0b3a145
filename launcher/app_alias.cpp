#include "launcher/app_alias.h"

// An app execution alias (winget, wt, python under WindowsApps) is a
// reparse point whose image header cannot be read, so the platform's test
// fails, yet CreateProcessW starts it; the shell would drop the title, the
// priority, the console choice and the machine. The find data carries the
// reparse tag where the attributes name a reparse point.
bool is_app_execution_alias(const WCHAR *file) {
    WIN32_FIND_DATAW find_data;
    HANDLE found = FindFirstFileW(file, &find_data);
    if (found == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(found);
    return (find_data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           find_data.dwReserved0 == IO_REPARSE_TAG_APPEXECLINK;
}
