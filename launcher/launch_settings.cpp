/*
 * Holds the launch record and assigns its defaults, which must happen before options are read
 * because plain assignment would overwrite their choices.
 */
#include "launcher/launch_settings.h"

LaunchSettings launch_settings;

void write_default_settings() {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    exec_info.cbSize = sizeof(SHELLEXECUTEINFOW);
    exec_info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_FLAG_DDEWAIT;
    exec_info.lpVerb = WIDE_LITERAL("open");
    exec_info.nShow = SW_SHOWNORMAL;
    launch_settings.creation_flags = CREATE_NEW_CONSOLE;
    launch_settings.inherit_handles = FALSE;
}
