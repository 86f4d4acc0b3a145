#include "launcher/shell_route.h"

#include "launcher/batch_launch.h"
#include "launcher/batch_route.h"
#include "launcher/ctrl_c.h"
#include "launcher/launch_settings.h"
#include "launcher/shell_lookup.h"
#include "launcher/suffix_retry.h"
#include "launcher/wait.h"
#include "platform/shell_errors.h"

namespace {

// The error of a failed open: the shell's number in hInstApp, read as the
// Windows error that describes it.
DWORD shell_error() {
    auto shell_number = static_cast<DWORD>(
        reinterpret_cast<ULONG_PTR>(launch_settings.exec_info.hInstApp) & 0xFFFFFFFF);
    return error_of_shell_number(shell_number);
}

} // namespace

// One shell open of the current lpFile. A candidate of the retry may be a
// batch file that nothing has looked at.
BOOL shell_open(WCHAR *const *arguments) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    if (interpreter_runs_batch_files() != 0 && is_batch_file(exec_info.lpFile)) {
        require_plain_arguments(arguments, exec_info.lpFile);
    }
    return ShellExecuteExW(&exec_info);
}

// Shell extensions may carry out the verb, and some need COM in a
// single-threaded apartment. The result is not examined: an apartment
// that is already there serves as well, and most opens need none.
void enter_apartment() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
}

void launch_shell(WCHAR *const *arguments) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    refuse_program_in_working_folder();
    HANDLE job = will_wait() ? kill_on_close_job() : nullptr;
    enter_apartment();
    if (job != nullptr) {
        survive_ctrl_c_from_now();
    }
    if (shell_open(arguments) == 0) {
        retry_with_suffixes(shell_error(), exec_info.lpFile, arguments);
    }
    wait_or_leave(job, nullptr);
}
