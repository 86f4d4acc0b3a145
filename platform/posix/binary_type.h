// Linux backend: recognising the executable images of this machine, which
// are ELF files.
#pragma once

#include "platform/windows_api.h"

// The IMAGE_FILE_MACHINE_* value of the ELF executable open at `fd`, or 0
// when it is none (a script, a document, another format).
WORD image_machine(int fd);

// Whether this machine runs images of `machine`.
bool machine_runs(WORD machine);
