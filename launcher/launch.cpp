#include "launcher/launch.h"

#include "launcher/batch_parameters.h"
#include "launcher/batch_route.h"
#include "launcher/parameters.h"
#include "launcher/search.h"
#include "launcher/unix_name.h"
#include "messages/messages.h"
#include "platform/shell_errors.h"
#include "platform/wide_text.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr SIZE_T ATTRIBUTE_LIST_BYTES = 1024;
constexpr DWORD RESUME_FAILED = static_cast<DWORD>(-1);

// A one-entry attribute list that forces the machine of the image. A
// platform that does not know the attribute refuses the list (Windows 10
// has none); the launch then fails with that error rather than run the
// image as another machine, and so it does out of memory.
LPPROC_THREAD_ATTRIBUTE_LIST machine_attribute_list() {
    const WCHAR *file = launch_settings.exec_info.lpFile;
    auto list = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(std::malloc(ATTRIBUTE_LIST_BYTES));
    if (list == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, file);
    }
    SIZE_T size = ATTRIBUTE_LIST_BYTES;
    if (InitializeProcThreadAttributeList(list, 1, 0, &size) == 0 ||
        UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_MACHINE_TYPE,
                                  &launch_settings.machine, sizeof(launch_settings.machine),
                                  nullptr, nullptr) == 0) {
        fatal_string_error(GetLastError(), file);
    }
    return list;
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
// settings of its own: only plain arguments are safe.
void require_plain_arguments(WCHAR *const *arguments, const WCHAR *file) {
    require_arguments(arguments, file, is_plain_argument);
}

// One shell open of the current lpFile. A candidate of the retry may be a
// batch file that nothing has looked at.
BOOL shell_open(WCHAR *const *arguments) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    if (interpreter_runs_batch_files && is_batch_file(exec_info.lpFile)) {
        require_plain_arguments(arguments, exec_info.lpFile);
    }
    return ShellExecuteExW(&exec_info);
}

// The interpreter by its full name in the system directory: a bare name
// would be looked for in the current directory first.
LPWSTR interpreter_path(const WCHAR *script) {
    constexpr WCHAR NAME[] = WIDE_LITERAL("\\cmd.exe");
    UINT size = GetSystemDirectoryW(nullptr, 0);
    if (size == 0) {
        fatal_string_error(GetLastError(), script);
    }
    auto *path = static_cast<LPWSTR>(std::malloc((size + std::size(NAME)) * sizeof(WCHAR)));
    if (path == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, script);
    }
    UINT length = GetSystemDirectoryW(path, size);
    if (length == 0 || length >= size) {
        fatal_string_error(GetLastError(), script);
    }
    wide_append(path + length, NAME);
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
    exec_info.lpParameters = parameters;
    exec_info.lpFile = interpreter_path(script);
    launch_direct();
}

// Opens lpFile, the candidate, with each non-empty entry of `suffixes`
// written at `suffix_point`, until one opens.
bool open_with_suffixes(WideView suffixes, WCHAR *suffix_point, WCHAR *const *arguments) {
    while (!suffixes.empty()) {
        std::size_t separator = suffixes.find(WCHAR(';'));
        WideView entry = suffixes.substr(0, separator);
        suffixes = separator == WideView::npos ? WideView() : suffixes.substr(separator + 1);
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
        fatal_string_error(first_error, plain_name);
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
        fatal_string_error(first_error, plain_name);
    }
}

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

// A child that the job cannot hold is ended before it runs on unguarded.
// Its end needs no check: the command ends with the message either way.
[[noreturn]] void refuse_unguarded(DWORD error) {
    TerminateProcess(launch_settings.exec_info.hProcess, 1);
    fatal_string_error(error, launch_settings.exec_info.lpFile);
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
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(STARTUPINFOW);
    if (launch_settings.machine != 0) {
        startup.lpAttributeList = machine_attribute_list();
        launch_settings.creation_flags |= EXTENDED_STARTUPINFO_PRESENT;
        startup.StartupInfo.cb = sizeof(STARTUPINFOEXW);
    }
    LPWSTR command_line = compose_command_line(exec_info.lpFile);
    startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = static_cast<WORD>(exec_info.nShow);
    startup.StartupInfo.lpTitle = launch_settings.title;
    // A child that will be waited for runs nothing before the job holds it.
    DWORD creation_flags = launch_settings.creation_flags | (job != nullptr ? CREATE_SUSPENDED : 0);
    PROCESS_INFORMATION process{};
    if (CreateProcessW(exec_info.lpFile, command_line, nullptr, nullptr,
                       launch_settings.inherit_handles, creation_flags, nullptr,
                       exec_info.lpDirectory, &startup.StartupInfo, &process) == 0) {
        fatal_string_error(GetLastError(), exec_info.lpFile);
    }
    exec_info.hProcess = process.hProcess;
    wait_or_leave(job, job != nullptr ? process.hThread : nullptr);
}

void launch_target(WCHAR *const *arguments, bool file_found) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    // Before the route: a batch file is no image, and one handed to
    // CreateProcessW would reach the interpreter with the plain form.
    if (interpreter_runs_batch_files) {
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
    // Otherwise only the platform's own test decides the route: no suffix,
    // no attribute.
    DWORD binary_type = 0;
    if (GetBinaryTypeW(exec_info.lpFile, &binary_type) != 0) {
        launch_direct();
    }
    launch_shell(arguments);
}

void launch_shell(WCHAR *const *arguments) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    HANDLE job = will_wait() ? kill_on_close_job() : nullptr;
    // Shell extensions may carry out the verb, and some need COM in a
    // single-threaded apartment. The result is not examined: an apartment
    // that is already there serves as well, and most opens need none.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (shell_open(arguments) == 0) {
        auto shell_number =
            static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(exec_info.hInstApp) & 0xFFFFFFFF);
        DWORD first_error = error_of_shell_number(shell_number);
        retry_with_suffixes(first_error, exec_info.lpFile, arguments);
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
    if (AssignProcessToJobObject(job, exec_info.hProcess) == 0) {
        refuse_unguarded(GetLastError());
    }
    if (suspended_thread != nullptr && ResumeThread(suspended_thread) == RESUME_FAILED) {
        refuse_unguarded(GetLastError());
    }
    // A wait that fails has no exit code to pass on.
    DWORD exit_code = 0;
    if (WaitForSingleObject(exec_info.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        GetExitCodeProcess(exec_info.hProcess, &exit_code) == 0) {
        fatal_string_error(GetLastError(), exec_info.lpFile);
    }
    ExitProcess(exit_code);
}
