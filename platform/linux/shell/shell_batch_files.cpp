// Linux backend, the shell's open: no command interpreter reads batch
// files here, so a .bat or .cmd file is a document like any other, opened
// in the desktop's application for its type.
#include "platform/windows_api.h"

BOOL interpreter_runs_batch_files() {
    return FALSE;
}
