// Linux backend, the shell's "open": what a file handed to it names, and
// opening a document or URL in a desktop application.
#pragma once

#include "platform/linux/opener/protocol.h"
#include "platform/linux/process/processes.h"
#include "platform/wide_text.h"

#include <optional>
#include <string>

// Classifies `file`, a Windows path or a URL. A relative path is taken from
// `directory` (a Unix path; empty: the current directory); a bare name that
// is not there is looked for as a program on the Unix PATH. A name that
// begins with a scheme ("mailto:", "https:") is a URL unless a file has
// that name.
ShellTarget classify_target(WideView file, const std::string &directory);

// A program of that name in a directory of the Unix PATH; an empty entry
// is the current directory.
std::optional<std::string> program_on_path(const std::string &name);

// Opening a document or URL in a desktop application. The command hands it
// to its opener, a small helper of its own that is linked dynamically: the
// desktop's association library cannot be loaded into a statically linked
// command.

// In the command: opens `target` through the opener, in the application
// entry `entry` (a desktop file id; empty: the desktop's default for the
// target's type), in `directory` (empty: the current one). With `waitable`
// the opener goes to `child`: it waits for the handler and ends with its
// exit code; it and the handler enter the waited job at their start and
// die with this process. Returns 0 or the shell's error number.
DWORD open_in_application(const ShellTarget &target, const std::string &entry,
                          const std::string &directory, bool waitable, SpawnedChild *child);
