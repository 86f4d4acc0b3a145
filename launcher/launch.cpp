#include "launcher/launch.h"

#include "launcher/batch_parameters.h"
#include "launcher/batch_route.h"
#include "launcher/parameters.h"
#include "launcher/search.h"
#include "launcher/shell_lookup.h"
#include "launcher/standard_handles.h"
#include "launcher/start_attributes.h"
#include "launcher/system_folders.h"
#include "launcher/unix_name.h"
#include "messages/messages.h"
#include "platform/shell_errors.h"
#include "platform/wide_text.h"
#include "trace/render.h"
#include "trace/trace.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD RESUME_FAILED = static_cast<DWORD>(-1);

// The most characters that the command interpreter reads of a command line.
constexpr std::size_t INTERPRETER_LINE_LIMIT = 8191;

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

// Ends the command after a failed launch. A working directory that cannot
// be entered fails every route, whatever error the route gave (the shell's
// number, or an access denied that may be the file's): then it is the
// reason, and the message names it. Entering it is the one test of that,
// and the process ends right after. A directory that is missing is a path
// that cannot be found, not a file. Otherwise the message names the file
// that the platform found the failure was about, and the trace tells what
// more it knows.
[[noreturn]] void fail_launch(DWORD error, const WCHAR *file) {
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

// Ends the command, before anything is launched, when an argument fails
// `passes`: it cannot reach `file` as the data it is.
void require_arguments(WCHAR *const *arguments, const WCHAR *file, bool (*passes)(WideView)) {
    for (WCHAR *const *argument = arguments; *argument != nullptr; ++argument) {
        if (!passes(*argument)) {
            fatal_string_error(ERROR_BAD_ARGUMENTS, file);
        }
    }
}

// `file` may be a batch file that the shell starts, reading the line by
// settings of its own: only plain arguments are safe, and only the text
// that they make is handed on.
void require_plain_arguments(WCHAR *const *arguments, const WCHAR *file) {
    require_arguments(arguments, file, is_plain_argument);
    use_joined_parameters(arguments);
}

// One shell open of the current lpFile. A candidate of the retry may be a
// batch file that nothing has looked at.
BOOL shell_open(WCHAR *const *arguments) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    if (interpreter_runs_batch_files() != 0 && is_batch_file(exec_info.lpFile)) {
        require_plain_arguments(arguments, exec_info.lpFile);
    }
    return ShellExecuteExW(&exec_info);
}

// The interpreter by its full name in the system directory: a bare name
// would be looked for in the current directory first.
LPWSTR interpreter_path(const WCHAR *script) {
    LPWSTR path = system_folder(GetSystemDirectoryW, WIDE_LITERAL("\\cmd.exe"), script);
    if (path == nullptr) {
        fatal_string_error(GetLastError(), script);
    }
    return path;
}

// A batch file that the command found: started on the direct route through
// the interpreter, with switches that fix how it reads the line and each
// argument in the batch form.
[[noreturn]] void launch_batch(WCHAR *const *arguments) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    const WCHAR *script = exec_info.lpFile;
    if (!batch_script_is_safe(script)) {
        fatal_string_error(ERROR_INVALID_NAME, script);
    }
    require_arguments(arguments, script, batch_argument_is_safe);
    LPWSTR parameters = interpreter_parameters(script, arguments);
    if (parameters == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, script);
    }
    LPWSTR interpreter = interpreter_path(script);
    // The quoted interpreter, a space, then the parameters: what the
    // interpreter reads, which it refuses past its limit while the start
    // itself succeeds.
    if (wide_length(interpreter) + 3 + wide_length(parameters) > INTERPRETER_LINE_LIMIT) {
        fatal_string_error(ERROR_BAD_LENGTH, script);
    }
    exec_info.lpParameters = parameters;
    exec_info.lpFile = interpreter;
    launch_direct();
}

// Opens lpFile, the candidate, with each non-empty entry of `suffixes`
// written at `suffix_point`, until one opens.
bool open_with_suffixes(WideView suffixes, WCHAR *suffix_point, WCHAR *const *arguments) {
    while (!suffixes.empty()) {
        WideView entry = take_list_entry(suffixes);
        if (entry.empty()) {
            continue;
        }
        std::memcpy(suffix_point, entry.data(), entry.size() * sizeof(WCHAR));
        suffix_point[entry.size()] = 0;
        if (shell_open(arguments) != 0) {
            return true;
        }
    }
    return false;
}

// Like every block of the command it lives until the process ends; held
// here, since nothing else points at it once the retry is over.
LPWSTR pathext_value = nullptr;

// Tries each PATHEXT entry after the plain name; returns on a success.
void retry_with_suffixes(DWORD first_error, const WCHAR *plain_name, WCHAR *const *arguments) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    DWORD value_size = GetEnvironmentVariableW(WIDE_LITERAL("PATHEXT"), nullptr, 0);
    if (value_size == 0) {
        fail_launch(first_error, plain_name);
    }
    pathext_value = static_cast<LPWSTR>(std::malloc(value_size * sizeof(WCHAR)));
    if (pathext_value == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, plain_name);
    }
    // Reading again may find a value that grew in between; then it is cut.
    pathext_value[0] = 0;
    if (GetEnvironmentVariableW(WIDE_LITERAL("PATHEXT"), pathext_value, value_size) >= value_size) {
        pathext_value[value_size - 1] = 0;
    }
    // No entry is longer than the value: the name, any entry and a NUL fit.
    std::size_t name_length = wide_length(plain_name);
    auto *candidate = static_cast<LPWSTR>(std::malloc((name_length + value_size) * sizeof(WCHAR)));
    if (candidate == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, plain_name);
    }
    std::memcpy(candidate, plain_name, name_length * sizeof(WCHAR));
    exec_info.lpFile = candidate;
    if (!open_with_suffixes(pathext_value, candidate + name_length, arguments)) {
        fail_launch(first_error, plain_name);
    }
}

bool will_wait() {
    return launch_settings.wait != FALSE;
}

// Ctrl+C does not end the command; other events keep their effect.
BOOL WINAPI survive_ctrl_c(DWORD control_type) {
    return control_type == CTRL_C_EVENT ? TRUE : FALSE;
}

// Right before a launch that will be waited for: a Ctrl+C between the start
// and the wait would end the command and leave its child behind, suspended.
// A routine, unlike the ignore flag, is not inherited by the child. Without
// it the command is only open to that window, so its result is not
// examined.
void survive_ctrl_c_from_now() {
    SetConsoleCtrlHandler(survive_ctrl_c, TRUE);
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

// An app execution alias (winget, wt, python under WindowsApps) is a
// reparse point whose image header cannot be read, so the platform's test
// fails, yet CreateProcessW starts it; the shell would drop the title, the
// priority, the console choice and the machine. The find data carries the
// reparse tag where the attributes name a reparse point.
bool is_app_execution_alias(const WCHAR *file) {
    WIN32_FIND_DATAW find_data;
    HANDLE found = FindFirstFileW(file, &find_data);
    if (found == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(found);
    return (find_data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           find_data.dwReserved0 == IO_REPARSE_TAG_APPEXECLINK;
}

// Shell extensions may carry out the verb, and some need COM in a
// single-threaded apartment. The result is not examined: an apartment
// that is already there serves as well, and most opens need none.
void enter_apartment() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
}

// The error of a failed open: the shell's number in hInstApp, read as the
// Windows error that describes it.
DWORD shell_error() {
    auto shell_number = static_cast<DWORD>(
        reinterpret_cast<ULONG_PTR>(launch_settings.exec_info.hInstApp) & 0xFFFFFFFF);
    return error_of_shell_number(shell_number);
}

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

// CreateProcessW does not elevate: a program whose manifest asks for
// elevation fails with ERROR_ELEVATION_REQUIRED. The shell's start of the
// same file, with the same parameters, folder and window state, asks the
// user's consent and elevates it. The job, made already when the command
// waits, cannot take the elevated process, which is then waited for
// without it.
[[noreturn]] void launch_elevated(HANDLE job) {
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
