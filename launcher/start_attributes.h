// The attribute list of a start on the direct route: the machine that
// /machine forces, the kill-on-close job that a child to be waited for is
// created in, so that no moment passes in which it runs, or waits
// suspended, outside the job, and the handles that a child which shares
// the console inherits, so that no other handle of the command leaks into
// it.
#pragma once

#include "platform/windows_api.h"

// What a start asks of its attribute list.
struct StartAttributes {
    bool machine;       // the machine of launch_settings, forced
    HANDLE job;         // the job the child is created in, or null
    HANDLE *handles;    // the only handles the child inherits
    DWORD handle_count; // 0: no handle list
};

// A list that holds what `wanted` asks for, as far as the platform takes
// it, or null when nothing is left; `wanted` then says what it holds.
// - The job list exists from Windows 10 on; where it is refused the job is
//   left out, and the child is to be started suspended and assigned.
// - Where the handle list is refused it is left out, and the child is to
//   inherit nothing.
// - The machine exists from Windows 11 on; where it is refused it is left
//   out only when the image's own header names that machine: otherwise
//   the command ends with the refusal rather than run the image as another
//   machine.
// Out of memory, or without a list at all, the command ends.
LPPROC_THREAD_ATTRIBUTE_LIST start_attribute_list(StartAttributes &wanted);

// Whether the image of lpFile names in its header the machine that
// /machine forces, so that it runs as that machine without the attribute.
bool runs_as_forced_machine_anyway();
