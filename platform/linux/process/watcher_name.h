// Linux backend, jobs: the watcher's command line, which reads as its
// name rather than the command's.
#pragma once

#include <sys/uio.h>

// The watcher's name and command line: neither holds the command's name,
// so that a kill by that name (killall, pkill, pkill -f) ends the command
// and the watcher kills what the job holds.
inline constexpr char WATCHER_NAME[] = "kill-on-close";

// The writes that make the command line read as the watcher's name: the
// name and its NUL at the start of the arguments, and a last byte that is
// not NUL, after which the kernel shows them only up to their first NUL.
// It points into itself, so it is never copied.
struct NameWrites {
    char name[sizeof WATCHER_NAME] = {};
    char mark = '.';
    iovec local[2] = {};
    iovec remote[2] = {};
    unsigned long count = 0;

    NameWrites() = default;
    NameWrites(const NameWrites &) = delete;
    NameWrites &operator=(const NameWrites &) = delete;
};

// Plans the writes; false when the arguments cannot be found.
bool plan_name_writes(NameWrites &writes);

// Exchanges the bytes of the argument area with those of the plan: once
// to wear the watcher's command line, once more to give it back.
void swap_arguments(NameWrites &writes);
