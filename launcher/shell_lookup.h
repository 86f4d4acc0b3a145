// Where the shell looks for a bare name before its App Paths registrations,
// in its own order: the current working directory, the Windows folder, the
// system folder, then the PATH folders, each time the name as given and
// then with the shell's own suffixes (.pif .com .exe .bat .lnk .cmd), which
// PATHEXT need not list. Whether the current working directory is the
// folder the open is given (lpDirectory) or the command's own is not
// documented: a file in either counts.
#pragma once

#include "platform/windows_api.h"

// Whether a file of the bare name `name`, as given or with one of the
// shell's suffixes, lies where the shell looks before App Paths; true also
// when those folders cannot be known.
bool shell_finds_file_first(const WCHAR *name);

// The shell looks in its working directory whatever
// NoDefaultCurrentDirectoryInExePath says, and that setting is about
// programs. Where it is set, ends the command with "not found", before
// anything is opened, when lpFile is a bare name for which a working
// folder holds what the shell would run as a program: the name itself
// with a suffix that the shell or PATHEXT runs, or the name followed by
// such a suffix. A document of that name still opens.
void refuse_program_in_working_folder();
