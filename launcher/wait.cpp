#include "launcher/wait.h"

#include "launcher/launch_settings.h"
#include "messages/messages.h"
#include "trace/trace.h"

namespace {

constexpr DWORD RESUME_FAILED = static_cast<DWORD>(-1);

// A child of the direct route that the job cannot hold is ended before it
// runs on unguarded. It was never resumed, so it has run nothing, and
// stays so even where its end fails: the launch has failed either way.
[[noreturn]] void refuse_unguarded(DWORD error) {
    TerminateProcess(launch_settings.exec_info.hProcess, 1);
    fatal_string_error(error, launch_settings.exec_info.lpFile);
}

// The shell's handler runs before the command sees it. One that handed the
// document to a running instance may have ended already, and an ended
// process cannot be assigned; nor can one behind a handle without the
// rights. Both are refused with access denied, and both are waited for
// without the job: an ended one ends the wait at once with its code, and
// ending the user's application is worse than a wait that does not guard
// it. Any other refusal ends the handler as on the direct route, unless it
// cannot be ended: then it runs, and the open has not failed.
void wait_without_job_or_refuse(DWORD error) {
    HANDLE process = launch_settings.exec_info.hProcess;
    if (error != ERROR_ACCESS_DENIED && TerminateProcess(process, 1) != 0) {
        fatal_string_error(error, launch_settings.exec_info.lpFile);
    }
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0 &&
        trace_class_enabled(trace_channel_tovik, TRACE_WARN)) {
        trace_log(TRACE_WARN, &trace_channel_tovik, "wait_or_leave",
                  "the job cannot hold the process (error %u): waiting without it\n",
                  static_cast<unsigned>(error));
    }
}

// Waits for `process` without time limit. The shell's open leaves windows
// on this thread (COM's apartment makes one, DDE others), and a thread that
// has windows must handle their messages while it waits, or whoever sends
// it one, a broadcast included, may hang until the child ends. The
// apartment stays entered: a shell extension may still call into it.
DWORD wait_handling_messages(HANDLE process) {
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
            DispatchMessageW(&message);
        }
        DWORD woken = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
        if (woken != WAIT_OBJECT_0 + 1) {
            return woken;
        }
    }
}

} // namespace

bool will_wait() {
    return launch_settings.wait != FALSE;
}

// The job of a command that will wait, made before anything is launched:
// a command that cannot guard its child launches nothing.
HANDLE kill_on_close_job() {
    const WCHAR *file = launch_settings.exec_info.lpFile;
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (job == nullptr) {
        fatal_string_error(GetLastError(), file);
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits)) ==
        0) {
        fatal_string_error(GetLastError(), file);
    }
    return job;
}

void wait_or_leave(HANDLE job, HANDLE suspended_thread) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    // An open that an already running program took over leaves no process
    // to wait for: that is a success.
    if (!will_wait() || exec_info.hProcess == nullptr) {
        ExitProcess(0);
    }
    SetConsoleCtrlHandler(nullptr, TRUE);
    if (job != nullptr && AssignProcessToJobObject(job, exec_info.hProcess) == 0) {
        DWORD error = GetLastError();
        if (suspended_thread != nullptr) {
            refuse_unguarded(error);
        }
        wait_without_job_or_refuse(error);
    }
    if (suspended_thread != nullptr && ResumeThread(suspended_thread) == RESUME_FAILED) {
        refuse_unguarded(GetLastError());
    }
    // A wait that fails has no exit code to pass on.
    DWORD exit_code = 0;
    if (wait_handling_messages(exec_info.hProcess) != WAIT_OBJECT_0 ||
        GetExitCodeProcess(exec_info.hProcess, &exit_code) == 0) {
        fatal_string_error(GetLastError(), exec_info.lpFile);
    }
    ExitProcess(exit_code);
}
