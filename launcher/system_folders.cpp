/*
 * Asks for a folder's size, then reads it into one block with room for the name.
 */
#include "launcher/system_folders.h"

#include "messages/messages.h"
#include "platform/wide_text.h"

#include <cstdlib>

LPWSTR system_folder(UINT(WINAPI *read)(LPWSTR, UINT), const WCHAR *name, const WCHAR *file) {
    // Asked without a buffer, the size with the NUL.
    UINT size = read(nullptr, 0);
    if (size == 0) {
        return nullptr;
    }
    // `size` counts the NUL: 11 for C:\Windows, to which \a.exe adds 6.
    auto *path = static_cast<LPWSTR>(std::malloc((size + wide_length(name)) * sizeof(WCHAR)));
    if (path == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, file);
    }
    UINT length = read(path, size);
    // A folder that grew since the first call no longer fits.
    if (length == 0 || length >= size) {
        std::free(path);
        return nullptr;
    }
    wide_append(path + length, name);
    return path;
}
