// Linux backend: the end of the process.
#include "platform/posix/exit.h"

#include "platform/windows_api.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstdlib>

namespace {

int relayed_signal = 0;

// Ends the process by `signal`, without leaving a core dump: the fault
// was the child's, and it was asked for by the user.
void end_by_signal(int number) {
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // A core pipe handler ignores the limit, so the process is also made
    // one that is never dumped.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    signal(number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
}

} // namespace

void relay_signal_at_exit(int number) {
    relayed_signal = number;
}

void ExitProcess(UINT exit_code) {
    if (relayed_signal != 0 && exit_code == 128 + static_cast<UINT>(relayed_signal)) {
        end_by_signal(relayed_signal);
    }
    // exit, not _exit: the sanitizer build checks for leaks at this point.
    std::exit(static_cast<int>(exit_code));
}
