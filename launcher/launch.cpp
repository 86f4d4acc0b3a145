#include "launcher/launch.h"

#include "launcher/batch_parameters.h"
#include "launcher/search.h"
#include "launcher/unix_name.h"
#include "messages/messages.h"
#include "platform/shell_errors.h"
#include "platform/wide_text.h"

#include <cstdlib>

namespace {

constexpr SIZE_T ATTRIBUTE_LIST_BYTES = 1024;
constexpr DWORD RESUME_FAILED = static_cast<DWORD>(-1);

// The direct route's command line: "\"%s\" %s" of the file and parameters.
// Out of memory it fails as the command's other allocations do.
LPWSTR compose_command_line(const WCHAR *file, const WCHAR *parameters) {
    std::size_t count = wide_length(file) + wide_length(parameters) + 4;
    auto *command_line = static_cast<LPWSTR>(std::malloc(count * sizeof(WCHAR)));
    if (command_line == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, file);
    }
    WCHAR *end = wide_append(command_line, WIDE_LITERAL("\""));
    end = wide_append(end, file);
    end = wide_append(end, WIDE_LITERAL("\" "));
    wide_append(end, parameters);
    return command_line;
}

// A one-entry attribute list that forces the machine of the image; out of
// memory the launch fails rather than run the image as another machine.
LPPROC_THREAD_ATTRIBUTE_LIST machine_attribute_list() {
    auto list = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(std::malloc(ATTRIBUTE_LIST_BYTES));
    if (list == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, launch_settings.exec_info.lpFile);
    }
    SIZE_T size = ATTRIBUTE_LIST_BYTES;
    // The results are not examined: a list the platform refuses makes the
    // launch itself fail, with the platform's own error.
    InitializeProcThreadAttributeList(list, 1, 0, &size);
    UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_MACHINE_TYPE, &launch_settings.machine,
                              sizeof(launch_settings.machine), nullptr, nullptr);
    return list;
}

// The two forms of the child's parameters: the plain one, and the one for a
// batch file, made when first needed.
struct ParameterForms {
    WCHAR *const *arguments;
    LPCWSTR plain;
    LPCWSTR batch;
};

// An argument that cannot be passed safely ends the command before
// anything is launched.
LPCWSTR batch_form(ParameterForms &forms, const WCHAR *file) {
    if (forms.batch == nullptr) {
        for (WCHAR *const *argument = forms.arguments; *argument != nullptr; ++argument) {
            if (!batch_argument_is_safe(*argument)) {
                fatal_string_error(ERROR_BAD_ARGUMENTS, file);
            }
        }
        forms.batch = join_batch_parameters(forms.arguments);
        if (forms.batch == nullptr) {
            fatal_string_error(ERROR_OUTOFMEMORY, file);
        }
    }
    return forms.batch;
}

// One shell open of the current lpFile, with the parameter form it needs.
BOOL shell_open(ParameterForms &forms) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    if (INTERPRETER_RUNS_BATCH_FILES) {
        exec_info.lpParameters =
            is_batch_file(exec_info.lpFile) ? batch_form(forms, exec_info.lpFile) : forms.plain;
    }
    return ShellExecuteExW(&exec_info);
}

// Opens lpFile, the candidate, with each non-empty entry of `suffixes`
// written at `suffix_point`, until one opens.
bool open_with_suffixes(WideView suffixes, WCHAR *suffix_point, ParameterForms &forms) {
    while (!suffixes.empty()) {
        std::size_t separator = suffixes.find(WCHAR(';'));
        WideView entry = suffixes.substr(0, separator);
        suffixes = separator == WideView::npos ? WideView() : suffixes.substr(separator + 1);
        if (entry.empty()) {
            continue;
        }
        std::memcpy(suffix_point, entry.data(), entry.size() * sizeof(WCHAR));
        suffix_point[entry.size()] = 0;
        if (shell_open(forms) != 0) {
            return true;
        }
    }
    return false;
}

// Like every block of the command it lives until the process ends; held
// here, since nothing else points at it once the retry is over.
LPWSTR pathext_value = nullptr;

// Tries each PATHEXT entry after the plain name; returns on a success.
void retry_with_suffixes(DWORD first_error, const WCHAR *plain_name, ParameterForms &forms) {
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
    if (!open_with_suffixes(pathext_value, candidate + name_length, forms)) {
        fatal_string_error(first_error, plain_name);
    }
}

bool will_wait() {
    return (launch_settings.exec_info.fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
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

void resolve_target(const ParseResults &results) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    if ((results.translate_unix || results.open_by_class) && results.target[0] == WCHAR('/')) {
        translate_unix_name(results.target);
        return;
    }
    LPWSTR full_path = nullptr;
    exec_info.lpFile = search_path(results.target, &full_path) ? full_path : results.target;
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
    LPWSTR command_line = compose_command_line(exec_info.lpFile, exec_info.lpParameters);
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

void launch_shell(WCHAR *const *arguments) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    HANDLE job = will_wait() ? kill_on_close_job() : nullptr;
    ParameterForms forms{arguments, exec_info.lpParameters, nullptr};
    if (shell_open(forms) == 0) {
        auto shell_number =
            static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(exec_info.hInstApp) & 0xFFFFFFFF);
        DWORD first_error = error_of_shell_number(shell_number);
        retry_with_suffixes(first_error, exec_info.lpFile, forms);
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
