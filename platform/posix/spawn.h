// Linux backend: starting a program with posix_spawn, for CreateProcessW
// and for the shell's "open" of an executable file.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// What the child gets besides its argv and this process's environment.
struct SpawnRequest {
    const char *path;
    char *const *argv;
    int directory;              // an open folder to start in, -1 for the current one
    bool standard_streams_only; // descriptors 0, 1 and 2, and no others
    bool new_session;           // a session and process group of its own
    pid_t pid;                  // the child, once started
};

// Starts the child of a SpawnRequest without any shell; returns 0 or the
// errno of the failure, ENOEXEC for a program that exists but whose loader
// or interpreter does not. It takes its request untyped so that
// call_at_nice can run it.
int spawn_child(void *request);

// The argv of `arguments`, which must outlive it, with its null entry.
std::vector<char *> pointers_to(std::vector<std::string> &arguments);

// The folder at `path` held open to start a child in, or -1 with errno set.
int open_folder(const char *path);
