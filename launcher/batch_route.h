// Which files the command interpreter reads as batch files, and how the
// command passes arguments to them: the interpreter reads a batch file's
// parameters by rules of its own, so that an argument such as "&calc.exe
// would run a command. The command takes these decisions, the App Paths
// look-up of a name the search missed among them, only where the platform
// answers that its shell hands batch files to the interpreter
// (interpreter_runs_batch_files).
#pragma once

#include "platform/wide_text.h"

enum class BatchHandling {
    // Not a batch file: the plain parameter string.
    none,
    // A batch file that the direct route starts through the interpreter,
    // with the batch parameter form.
    interpreter,
    // A batch file that only the shell can start, or a file that cannot be
    // known: only arguments that the interpreter reads unchanged.
    plain_arguments_only,
};

// A name ending in .bat or .cmd, any case, after trailing dots and blanks.
bool is_batch_file(const WCHAR *file);

// How to pass arguments to `file`: `file_found` tells that it is the file
// itself, not a name that the shell resolves (through its App Paths
// registrations, which are read then); `class_name` is the class it is
// opened with, or null.
BatchHandling batch_handling(const WCHAR *file, bool file_found, const WCHAR *class_name);

// No double quote, '%', '^', '&', '|', '<', '>', '!', CR or LF: read the
// same whatever the interpreter's settings.
bool is_plain_argument(WideView argument);

// A '%' in the script's name would be expanded even inside quotes; a
// double quote would end them.
bool batch_script_is_safe(WideView script);
