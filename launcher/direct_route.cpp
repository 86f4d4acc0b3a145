#include "launcher/direct_route.h"

#include "launcher/ctrl_c.h"
#include "launcher/elevation.h"
#include "launcher/failed_launch.h"
#include "launcher/launch_settings.h"
#include "launcher/parameters.h"
#include "launcher/standard_handles.h"
#include "launcher/start_attributes.h"
#include "launcher/wait.h"

namespace {

// The startup record with the list, or without it.
void set_attribute_list(STARTUPINFOEXW &startup, LPPROC_THREAD_ATTRIBUTE_LIST list) {
    startup.lpAttributeList = list;
    startup.StartupInfo.cb = list != nullptr ? sizeof(STARTUPINFOEXW) : sizeof(STARTUPINFOW);
    launch_settings.creation_flags =
        list != nullptr ? launch_settings.creation_flags | EXTENDED_STARTUPINFO_PRESENT
                        : launch_settings.creation_flags & ~EXTENDED_STARTUPINFO_PRESENT;
}

// The title for the start of lpFile. A title is for the console that the
// start makes: the field must stay null for a graphical image, and for a
// console image that makes none (/b). An image whose header cannot be
// read, such as an app execution alias, keeps the title.
LPWSTR console_title() {
    if (launch_settings.title == nullptr ||
        (launch_settings.creation_flags & CREATE_NEW_CONSOLE) == 0) {
        return nullptr;
    }
    WORD subsystem = image_header_subsystem(launch_settings.exec_info.lpFile);
    return subsystem == 0 || subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI ? launch_settings.title
                                                                      : nullptr;
}

// CreateProcessW with the settings, the command line and the startup
// record, suspended when asked; the child inherits handles where the
// settings ask for it, or where the list names those it inherits.
BOOL start_process(LPWSTR command_line, STARTUPINFOEXW &startup, const StartAttributes &wanted,
                   bool suspended, PROCESS_INFORMATION &process) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    DWORD creation_flags = launch_settings.creation_flags | (suspended ? CREATE_SUSPENDED : 0);
    BOOL inherit = launch_settings.inherit_handles != FALSE || wanted.handle_count != 0;
    return CreateProcessW(exec_info.lpFile, command_line, nullptr, nullptr, inherit, creation_flags,
                          nullptr, exec_info.lpDirectory, &startup.StartupInfo, &process);
}

// The standard handles go in the startup record where the child can have
// them: inherited as /exec asks, through the list, or with nothing to
// inherit (null, or console pseudo-handles). Where the platform refused
// the list, the child keeps the console's buffers, as before.
void give_standard_handles(STARTUPINFOW &startup, const StandardHandles &standard,
                           const StartAttributes &wanted, bool shares_console) {
    bool inherits = launch_settings.inherit_handles != FALSE || standard.inherited_count == 0 ||
                    wanted.handle_count != 0;
    if (!shares_console || !inherits) {
        return;
    }
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = standard.slots[0];
    startup.hStdOutput = standard.slots[1];
    startup.hStdError = standard.slots[2];
}

} // namespace

void launch_direct() {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    HANDLE job = will_wait() ? kill_on_close_job() : nullptr;
    bool shares_console = (launch_settings.creation_flags & CREATE_NEW_CONSOLE) == 0;
    // A child that shares the console gets the command's standard handles:
    // with /exec among all it inherits, otherwise through the list alone.
    StandardHandles standard = shares_console ? standard_handles() : StandardHandles{};
    bool listed = launch_settings.inherit_handles == FALSE;
    StartAttributes wanted{launch_settings.machine != 0, job, standard.inherited,
                           listed ? standard.inherited_count : 0};
    STARTUPINFOEXW startup{};
    set_attribute_list(startup, start_attribute_list(wanted));
    LPWSTR command_line = compose_command_line(exec_info.lpFile);
    startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = static_cast<WORD>(exec_info.nShow);
    startup.StartupInfo.lpTitle = console_title();
    give_standard_handles(startup.StartupInfo, standard, wanted, shares_console);
    if (job != nullptr) {
        survive_ctrl_c_from_now();
    }
    // Where the job list was refused, the child runs nothing before the
    // job holds it.
    bool suspended = job != nullptr && wanted.job == nullptr;
    PROCESS_INFORMATION process{};
    BOOL started = start_process(command_line, startup, wanted, suspended, process);
    DWORD error = started != 0 ? ERROR_SUCCESS : GetLastError();
    // Some builds before Windows 11 refuse the machine at the start.
    if (started == 0 && error == ERROR_NOT_SUPPORTED && wanted.machine &&
        runs_as_forced_machine_anyway()) {
        wanted.machine = false;
        set_attribute_list(startup, start_attribute_list(wanted));
        started = start_process(command_line, startup, wanted, suspended, process);
        error = started != 0 ? ERROR_SUCCESS : GetLastError();
    }
    if (started == 0) {
        if (error == ERROR_ELEVATION_REQUIRED) {
            launch_elevated(job);
        }
        fail_launch(error, exec_info.lpFile);
    }
    exec_info.hProcess = process.hProcess;
    wait_or_leave(wanted.job == nullptr ? job : nullptr, suspended ? process.hThread : nullptr);
}
