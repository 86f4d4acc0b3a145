// Linux backend: process and thread handles. A process handle holds a pidfd,
// so that waiting on it or signalling it never reaches another process that
// later got the same pid.
#pragma once

#include "platform/posix/child_start.h"
#include "platform/posix/handles.h"

#include <sys/types.h>

// This glibc's header declares the pidfd calls without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

struct ProcessHandle : PosixHandle {
    pid_t pid;
    int pidfd;         // -1 when the kernel gave none
    DWORD pidfd_error; // why there is none
    bool ended;
    DWORD exit_code;   // valid once `ended`
    int ending_signal; // the signal that ended it, or 0
    ChildHold hold;    // a child held until a job watches it or it is waited for
};

// The main thread of a process; on Linux its id is the pid.
struct ThreadHandle : PosixHandle {
    pid_t tid;
    ChildHold hold; // a suspended start, until ResumeThread
};

// The records of a child's handles, made before the child starts so that a
// started child always gets them; null when out of memory.
ProcessHandle *new_process_handle();
ThreadHandle *new_thread_handle();

// Fills in `record` for `child`, which may be a child of this process (its
// exit code is then known) or not (its end can still be waited for). A
// child without a pidfd gets one here.
HANDLE adopt_process(ProcessHandle *record, const SpawnedChild &child);

HANDLE adopt_thread(ThreadHandle *record, pid_t tid, const ChildHold &hold);

// The process behind `handle`, or null after ERROR_INVALID_HANDLE.
ProcessHandle *process_of(HANDLE handle);

// Whether the process has ended, waiting at most `timeout_ms` (-1: without
// limit); false on a time-out.
bool wait_for_process(ProcessHandle &process, int timeout_ms);
