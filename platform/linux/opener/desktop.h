// Linux backend, in the opener: documents and URLs opened in a desktop
// application.
#pragma once

#include "platform/linux/opener/protocol.h"

#include <sys/types.h>

#include <string>

// What the opener learns of the handler's start: the handler writes
// OPENER_HANDLER_STARTING on `report` just before its exec, and `started`
// gets its pid once it has started.
struct HandlerStart {
    int report;
    int job; // the channel of the job the handler enters, -1 for none
    void (*started)(pid_t handler);
};

// The open that the command asks for, made here. With `waitable` the handler is
// started as a direct child; `started` is not called when an application
// that is already running took the target. A waitable handler enters the
// job of the channel `start.job` (-1: none) before it executes anything.
DWORD open_on_desktop(const ShellTarget &target, const std::string &entry,
                      const std::string &directory, bool waitable, const HandlerStart &start);
