// The machine named in the header of a Windows image, read the same on
// every build.
#pragma once

#include "platform/windows_api.h"

#include <cstddef>

// The IMAGE_FILE_MACHINE_* value of the image whose first `size` bytes are
// `bytes`: the DOS header's "MZ", at its offset 0x3C the place of the "PE"
// signature, and after it the machine. 0 when they are not all there.
WORD pe_header_machine(const BYTE *bytes, std::size_t size);
