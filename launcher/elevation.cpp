#include "launcher/elevation.h"

#include "launcher/failed_launch.h"
#include "launcher/launch_settings.h"
#include "launcher/shell_route.h"
#include "launcher/wait.h"
#include "trace/trace.h"

#include <cstring>

namespace {

constexpr DWORD PRIORITY_CLASSES = IDLE_PRIORITY_CLASS | BELOW_NORMAL_PRIORITY_CLASS |
                                   NORMAL_PRIORITY_CLASS | ABOVE_NORMAL_PRIORITY_CLASS |
                                   HIGH_PRIORITY_CLASS | REALTIME_PRIORITY_CLASS;

// The warning that names the options given that the shell's start cannot
// carry: it has no title, console choice, priority or machine of its own.
void warn_of_dropped_options() {
    if (!trace_class_enabled(trace_channel_tovik, TRACE_WARN)) {
        return;
    }
    const LaunchSettings &settings = launch_settings;
    const char *given[] = {
        settings.title != nullptr ? "the title" : nullptr,
        settings.inherit_handles != FALSE                     ? "/exec"
        : (settings.creation_flags & CREATE_NEW_CONSOLE) == 0 ? "/b"
                                                              : nullptr,
        (settings.creation_flags & PRIORITY_CLASSES) != 0 ? "the priority" : nullptr,
        settings.machine != 0 ? "/machine" : nullptr,
    };
    char dropped[64] = "";
    for (const char *option : given) {
        if (option != nullptr) {
            std::strcat(std::strcat(dropped, dropped[0] != 0 ? ", " : ""), option);
        }
    }
    if (dropped[0] != 0) {
        trace_log(TRACE_WARN, &trace_channel_tovik, "launch_elevated",
                  "the program asks for elevation: the shell starts it without %s\n", dropped);
    }
}

} // namespace

// CreateProcessW does not elevate: a program whose manifest asks for
// elevation fails with ERROR_ELEVATION_REQUIRED. The shell's start of the
// same file, with the same parameters, folder and window state, asks the
// user's consent and elevates it. The job, made already when the command
// waits, cannot take the elevated process, which is then waited for
// without it.
void launch_elevated(HANDLE job) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    warn_of_dropped_options();
    // The file itself is started, as on the direct route, not its class.
    exec_info.fMask &= ~SEE_MASK_CLASSNAME;
    enter_apartment();
    // A consent refused is ERROR_CANCELLED, which only the last error tells.
    if (ShellExecuteExW(&exec_info) == 0) {
        fail_launch(GetLastError(), exec_info.lpFile);
    }
    wait_or_leave(job, nullptr);
}
