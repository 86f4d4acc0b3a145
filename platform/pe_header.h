// What the header of a Windows image names, read the same on every build:
// the machine, and the subsystem that the image runs in.
#pragma once

#include "platform/windows_api.h"

#include <cstddef>

// The IMAGE_FILE_MACHINE_* value of the image whose first `size` bytes are
// `bytes`: the DOS header's "MZ", at its offset 0x3C the place of the "PE"
// signature, and after it the machine. 0 when they are not all there.
WORD pe_header_machine(const BYTE *bytes, std::size_t size);

// The IMAGE_SUBSYSTEM_* value of the same image, from its optional header
// (at the same place in PE32 and PE32+ images): 2 for a graphical one, 3
// for a console one. 0 when the header does not hold it.
WORD pe_header_subsystem(const BYTE *bytes, std::size_t size);
