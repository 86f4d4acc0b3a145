// Linux backend: the system directory, where the system's own programs
// live: /usr/bin, as Z:\usr\bin.
#include "platform/posix/caller_buffer.h"
#include "platform/posix/paths.h"

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
    static const WideString directory = windows_path_of("/usr/bin");
    return copy_to_caller(directory, buffer, size);
}
