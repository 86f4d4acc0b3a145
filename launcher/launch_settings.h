// The one process-wide launch record and the results of reading the options.
#pragma once

#include "platform/windows_api.h"

struct LaunchSettings {
    SHELLEXECUTEINFOW exec_info;
    LPWSTR title;
    DWORD creation_flags;
    WORD machine;
    BOOL inherit_handles;
    // The wait switch, named at the end of the option pass from
    // SEE_MASK_NOCLOSEPROCESS; the mask still carries it to the shell.
    BOOL wait;
};

// Zero at process start; `write_default_settings` fills in the defaults.
extern LaunchSettings launch_settings;

void write_default_settings();

// What the option pass hands back to the main sequence.
struct ParseResults {
    const WCHAR *target;
    int first_parameter;
    BOOL translate_unix;
    BOOL open_by_class;
};
