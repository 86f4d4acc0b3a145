// Linux backend: opening a document or URL in a desktop application.
#pragma once

#include "platform/posix/shell_target.h"

#include <sys/types.h>

// Opens `target` in the application entry `entry` (a desktop file id;
// empty: the desktop's default for the target's type), in `directory`
// (empty: the current one). With `waitable` the handler is started as a
// direct child whose pid goes to `handler`, 0 when an application that is
// already running took the target. Returns 0 or the shell's error number.
DWORD open_in_application(const ShellTarget &target, const std::string &entry,
                          const std::string &directory, bool waitable, pid_t *handler);
