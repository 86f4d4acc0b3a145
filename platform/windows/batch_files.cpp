// Windows build: the shell starts a batch file through the command
// interpreter, which reads the file's parameters by rules of its own.
#include "platform/windows_api.h"

BOOL interpreter_runs_batch_files() {
    return TRUE;
}
