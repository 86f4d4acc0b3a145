#include "launcher/ctrl_c.h"

#include "platform/windows_api.h"

namespace {

// Ctrl+C does not end the command; other events keep their effect.
BOOL WINAPI survive_ctrl_c(DWORD control_type) {
    return control_type == CTRL_C_EVENT ? TRUE : FALSE;
}

} // namespace

// Right before a launch that will be waited for: a Ctrl+C between the start
// and the wait would end the command and leave its child behind, suspended.
// A routine, unlike the ignore flag, is not inherited by the child. Without
// it the command is only open to that window, so its result is not
// examined.
void survive_ctrl_c_from_now() {
    SetConsoleCtrlHandler(survive_ctrl_c, TRUE);
}
