// The kill-on-close job of a launch that will be waited for, and the wait.
#pragma once

#include "platform/windows_api.h"

// Whether the command waits for its child (/wait).
bool will_wait();

// The kill-on-close job, made before anything is launched; the command
// ends when it cannot be made.
HANDLE kill_on_close_job();

// Ends at once, or puts the child into `job`, the kill-on-close job made
// before the launch (null: the child was created in it), resumes it when
// it was started suspended, waits for it and ends with its exit code. A
// suspended child that the job cannot hold is ended with a message; the
// shell's handler, which runs already, is waited for without the job when
// it has ended or its handle lacks the rights.
[[noreturn]] void wait_or_leave(HANDLE job, HANDLE suspended_thread);
