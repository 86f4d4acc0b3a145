// Linux backend: process and thread handles. A process handle holds a pidfd,
// so that waiting on it or signalling it never reaches another process that
// later got the same pid.
#pragma once

#include "platform/posix/handles.h"

#include <sys/types.h>

// This glibc's header declares the pidfd calls without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

struct ProcessHandle : PosixHandle {
    pid_t pid;
    int pidfd; // -1 when the kernel gave none
    bool ended;
    DWORD exit_code;   // valid once `ended`
    int ending_signal; // the signal that ended it, or 0
};

// The main thread of a process; on Linux its id is the pid.
struct ThreadHandle : PosixHandle {
    pid_t tid;
};

// A handle for the process `pid`, which may be a child of this process (its
// exit code is then known) or not (its end can still be waited for).
HANDLE make_process_handle(pid_t pid);

HANDLE make_thread_handle(pid_t tid);

// The process behind `handle`, or null after ERROR_INVALID_HANDLE.
ProcessHandle *process_of(HANDLE handle);

// Whether the process has ended, waiting at most `timeout_ms` (-1: without
// limit); false on a time-out.
bool wait_for_process(ProcessHandle &process, int timeout_ms);
