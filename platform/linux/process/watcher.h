// Linux backend, jobs: the watcher of a kill-on-close job, a process of
// its own made with the job, before anything is assigned to it. It holds
// a pidfd for each process assigned to the job and kills them all when
// the job's last handle closes, which at the latest happens when this
// process ends, however it ends.
#pragma once

#include <sys/types.h>

// Starts the watcher, whose side of the job is `alive_read` and `channel`:
// its pid, or -1 with errno set. It is born with its own name and command
// line, so that no kill by this command's name reaches it from its first
// instruction on.
pid_t start_watcher(int alive_read, int channel);
