// The command's standard handles for a child that shares its console, so
// that the child reads and writes where the command does: without
// STARTF_USESTDHANDLES a child's standard handles are the console's own
// buffers, whatever the command's were redirected to.
#pragma once

#include "platform/windows_api.h"

struct StandardHandles {
    // Input, output and error, for the startup record.
    HANDLE slots[3];
    // The handles among them that the child must inherit, each once, as
    // the handle list takes them.
    HANDLE inherited[3];
    DWORD inherited_count;
};

// The command's three standard handles, made inheritable:
// - one that is null or invalid, or that cannot be made inheritable, is
//   null in its slot: the child has none, as the command has none to hand
//   on;
// - a console pseudo-handle, which builds before Windows 8 give (its two
//   low bits set, which no kernel handle has), is valid in every process
//   attached to the console: it goes in its slot as it is and is never
//   inherited, as the handle list refuses it;
// - the same handle in two slots is inherited once.
StandardHandles standard_handles();
