// Real runs of the command on a system without /proc.
#pragma once

#include "tests/support/run.h"

#include <string>
#include <vector>

// Runs the command with `arguments` in a mount namespace of its own where
// /proc is an empty folder; false when the system allows no such run.
// Without /proc the sanitizers cannot read their options, and their leak
// check at the end fails the sanitizer build's command whatever it did:
// there only the output and what was started tell.
inline bool run_without_proc(const std::vector<std::string> &arguments, const RunOptions &options,
                             RunResult &result) {
    if (run_command({"unshare", "--mount", "true"}).exit_code != 0) {
        return false;
    }
    std::vector<std::string> argv{
        "unshare",   "--mount", "sh", "-c", "mount -t tmpfs none /proc && exec \"$0\" \"$@\"",
        TOVIK_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    result = run_command(argv, options);
    return true;
}
