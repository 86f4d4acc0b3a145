// Running the built command and the probe on Linux: the driver of the
// suite both builds run, and what only the Linux tests use beside it.
#pragma once

#include "tests/support/driver.h"

#include <sys/types.h>

#include <string>
#include <vector>

// The null-terminated vector of `strings` that exec and spawn take; it
// points into `strings`.
std::vector<char *> pointers(std::vector<std::string> &strings);

// Starts `argv` (argv[0] looked up on PATH) with `environment`, in `cwd`
// unless it is empty, its standard input and error on /dev/null, its output
// to `output`, and no descriptor beyond the standard ones: the limits of a
// run count them. 0 when it cannot start.
pid_t start_in_background(std::vector<std::string> argv, char *const *environment,
                          const std::string &output, const std::string &cwd = {});

// Runs `argv` (argv[0] is looked up on PATH when it holds no slash).
RunResult run_command(const std::vector<std::string> &argv, const RunOptions &options = {});

// Whether `pid` has two children: a waiting command has the child and the
// job's watcher.
bool has_two_children(long pid);

// Whether every user may pass through each folder on the way to `path`,
// `path` included.
bool others_may_reach(const std::string &path);

// The Z:\ form of an absolute Unix path: a target that begins with '/'
// would be read as an option.
std::string windows_form(std::string unix_path);

// Whether `out` is the command's out-of-memory message, in English. The
// command's own allocations report error 14; a service of the platform that
// runs out reports 8, as the Windows services do.
bool is_out_of_memory_message(const std::string &out);
