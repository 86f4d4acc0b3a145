#include "launcher/launch.h"

#include "launcher/app_alias.h"
#include "launcher/batch_launch.h"
#include "launcher/batch_route.h"
#include "launcher/direct_route.h"
#include "launcher/search.h"
#include "launcher/shell_route.h"
#include "launcher/unix_name.h"

bool resolve_target(const ParseResults &results) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    if ((results.translate_unix || results.open_by_class) && results.target[0] == WCHAR('/')) {
        translate_unix_name(results.target);
        return true;
    }
    LPWSTR full_path = nullptr;
    bool found = search_path(results.target, &full_path) != 0;
    exec_info.lpFile = found ? full_path : results.target;
    return found;
}

void launch_target(WCHAR *const *arguments, bool file_found) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    // Before the route: a batch file is no image, and one handed to
    // CreateProcessW would reach the interpreter with the plain form.
    if (interpreter_runs_batch_files() != 0) {
        const WCHAR *class_name =
            (exec_info.fMask & SEE_MASK_CLASSNAME) != 0 ? exec_info.lpClass : nullptr;
        BatchHandling handling = batch_handling(exec_info.lpFile, file_found, class_name);
        if (handling == BatchHandling::interpreter) {
            launch_batch(arguments);
        }
        if (handling == BatchHandling::plain_arguments_only) {
            require_plain_arguments(arguments, exec_info.lpFile);
        }
    }
    // Otherwise the platform's own test decides the route, no suffix and no
    // attribute, but for an app execution alias that the command found.
    DWORD binary_type = 0;
    if (GetBinaryTypeW(exec_info.lpFile, &binary_type) != 0 ||
        (file_found && is_app_execution_alias(exec_info.lpFile))) {
        launch_direct();
    }
    launch_shell(arguments);
}
