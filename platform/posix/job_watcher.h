// Linux backend: the watcher of a kill-on-close job, a process of its own
// made with the job, before anything is assigned to it. It holds a pidfd
// for each process assigned to the job and kills them all when the job's
// last handle closes, which at the latest happens when this process ends,
// however it ends.
#pragma once

#include "platform/windows_api.h"

// The watcher's side: the end of file on `alive_read` is the job's close;
// the pidfds arrive on the socket `channel`. Never returns.
[[noreturn]] void watch_job(int alive_read, int channel);

// Hands `pidfd` to the watcher on `channel` and returns once the watcher
// holds it: ERROR_SUCCESS, or the Windows error of the failure.
DWORD hand_to_watcher(int channel, int pidfd);
