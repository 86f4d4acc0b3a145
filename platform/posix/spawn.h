// Linux backend: starting a program, for CreateProcessW and for the shell's
// "open" of an executable file.
#pragma once

#include "platform/posix/child_start.h"

#include <string>
#include <vector>

// The argv of `arguments`, which must outlive it, with its null entry.
std::vector<char *> pointers_to(std::vector<std::string> &arguments);

// The folder at `path` held open to start a child in, or -1 with errno set.
int open_folder(const char *path);
