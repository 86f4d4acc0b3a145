// Linux backend: handles that stand for a file descriptor, and writing to
// them.
#pragma once

#include "platform/linux/runtime/runtime.h"
#include "platform/wide_text.h"

#include <cstddef>

// The handle object of a standard stream.
struct DescriptorHandle : HandleHeader {
    int fd;
};

// Whether `handle` is one of the standard streams that GetStdHandle gives.
bool is_standard_stream(HANDLE handle);

// Writes all `size` bytes to `fd`, across short writes and interruptions. A
// reader that has gone away is a failure, not a signal that ends the
// process. The Windows error of a failure, or ERROR_SUCCESS.
DWORD write_all(int fd, const void *bytes, std::size_t size);

// Writes `text` to `fd` in the locale's codeset, as a console and the OEM
// code page take it, in pieces through a buffer of its own: no allocation
// stands between a message and the terminal. The Windows error of a
// failure, or ERROR_SUCCESS.
DWORD write_in_locale_codeset(int fd, WideView text);
