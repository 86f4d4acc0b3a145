// Linux backend: the start of a child process: fork, its own set-up, the
// hold before it executes, and the exec and its report.
#pragma once

#include <sys/types.h>

#include <optional>

// What the child gets besides its argv and this process's environment.
struct SpawnRequest {
    const char *path;
    char *const *argv;
    int directory;              // an open folder to start in, -1 for the current one
    bool standard_streams_only; // descriptors 0, 1 and 2, and no others
    bool new_session;           // a session and process group of its own
    std::optional<int> nice;    // the nice value the child takes, if any
    bool waited;                // someone waits for it: it keeps the terminal as input
    bool armed;                 // it dies with this process until a job watches it
    bool held;                  // it executes its program only once released
};

// A held child: the write end of the pipe it waits on, and the read end of
// the one on which its exec reports a failure. -1 when nothing is held.
struct ChildHold {
    int release = -1;
    int report = -1;
};

struct SpawnedChild {
    pid_t pid = 0;
    int pidfd = -1;
    ChildHold hold;
};

// Starts the child of a SpawnRequest without any shell; returns 0 or the
// errno of the failure, ENOEXEC for a program that exists but whose loader
// or interpreter does not, EAGAIN when no process can be made. A held
// child reports its exec through release_child instead.
int spawn_child(const SpawnRequest &request, SpawnedChild &child);

// Lets a held child execute its program: 0 when it did (or was no longer
// held), else the errno of its exec, after which the child has ended.
int release_child(ChildHold &hold);

// Lets a held child go without executing anything: it ends by itself.
void drop_hold(ChildHold &hold);

// In a child between fork and exec: a SIGKILL when the thread that started
// it ends. False when `parent` has already ended, so that it never would.
bool arm_parent_death(pid_t parent);
