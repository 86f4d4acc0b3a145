// Linux backend, console control: Ctrl+C is SIGINT. The ignore flag is
// SIG_IGN, which a child keeps across its exec, as a Windows child inherits
// the flag; a handler routine is a SIGINT handler, which the exec of a
// child resets to the default, as Windows routines are not inherited.
#include "platform/linux/runtime/windows_extras.h"

#include <signal.h>

#include <atomic>

namespace {

// One routine at a time: the command installs no more.
std::atomic<PHANDLER_ROUTINE> installed_routine{nullptr};
std::atomic<bool> ignoring{false};

// Windows runs a routine on a thread of its own; here it runs inside the
// signal handler, so it may do only what a handler may. A Ctrl+C that it
// does not take ends the process, as the default would have.
void on_interrupt(int) {
    PHANDLER_ROUTINE routine = installed_routine.load();
    if (routine != nullptr && routine(CTRL_C_EVENT) != FALSE) {
        return;
    }
    signal(SIGINT, SIG_DFL);
    raise(SIGINT);
}

// The ignore flag comes before any routine, as on Windows.
BOOL apply() {
    struct sigaction action {};
    if (ignoring.load()) {
        action.sa_handler = SIG_IGN;
    } else if (installed_routine.load() != nullptr) {
        action.sa_handler = on_interrupt;
        action.sa_flags = SA_RESTART;
    } else {
        action.sa_handler = SIG_DFL;
    }
    sigemptyset(&action.sa_mask);
    return sigaction(SIGINT, &action, nullptr) == 0 ? TRUE : FALSE;
}

} // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
    if (handler == nullptr) {
        ignoring.store(add != FALSE);
        return apply();
    }
    PHANDLER_ROUTINE expected = add != FALSE ? nullptr : handler;
    PHANDLER_ROUTINE replacement = add != FALSE ? handler : nullptr;
    if (!installed_routine.compare_exchange_strong(expected, replacement) &&
        !(add != FALSE && expected == handler)) {
        // A second routine, or one that is not installed.
        SetLastError(add != FALSE ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return apply();
}
