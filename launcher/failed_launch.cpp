#include "launcher/failed_launch.h"

#include "launcher/launch_settings.h"
#include "messages/messages.h"
#include "trace/render.h"
#include "trace/trace.h"

// Ends the command after a failed launch. A working directory that cannot
// be entered fails every route, whatever error the route gave (the shell's
// number, or an access denied that may be the file's): then it is the
// reason, and the message names it. Entering it is the one test of that,
// and the process ends right after. A directory that is missing is a path
// that cannot be found, not a file. Otherwise the message names the file
// that the platform found the failure was about, and the trace tells what
// more it knows.
void fail_launch(DWORD error, const WCHAR *file) {
    const WCHAR *directory = launch_settings.exec_info.lpDirectory;
    if (directory != nullptr && directory[0] != 0 && SetCurrentDirectoryW(directory) == 0) {
        DWORD reason = GetLastError();
        fatal_string_error(reason == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : reason,
                           directory);
    }
    LaunchFailureCause cause = launch_failure_cause(error, file);
    if (cause.note != nullptr && trace_class_enabled(trace_channel_tovik, TRACE_ERR)) {
        trace_log(TRACE_ERR, &trace_channel_tovik, "fail_launch", "%s: %s\n",
                  trace_wstr(cause.file), trace_wstr(cause.note));
    }
    fatal_string_error(error, cause.file);
}
