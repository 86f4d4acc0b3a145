// The recording double's wrapped services.
#include "tests/double/recording.h"

#include "platform/posix/processes.h"
#include "platform/wide_text.h"

#include <cstring>

Recording recording;

namespace {
int process_object;
int thread_object;
int job_object;
} // namespace

const HANDLE FAKE_PROCESS = &process_object;
const HANDLE FAKE_THREAD = &thread_object;
const HANDLE FAKE_JOB = &job_object;

LPWSTR parameters_block(const char16_t *text) {
    return wide_duplicate(text);
}

extern "C" {

BOOL __real_GetBinaryTypeW(LPCWSTR application_name, LPDWORD binary_type);
BOOL __real_InitializeProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list,
                                              DWORD attribute_count, DWORD flags, PSIZE_T size);
BOOL __real_UpdateProcThreadAttribute(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD flags,
                                      DWORD_PTR attribute, PVOID value, SIZE_T size,
                                      PVOID previous_value, PSIZE_T return_size);
DWORD __real_FormatMessageW(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id,
                            LPWSTR buffer, DWORD size, void *arguments);

BOOL __wrap_GetBinaryTypeW(LPCWSTR application_name, LPDWORD binary_type) {
    recording.calls.push_back("GetBinaryTypeW");
    return __real_GetBinaryTypeW(application_name, binary_type);
}

BOOL __wrap_InitializeProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list,
                                              DWORD attribute_count, DWORD flags, PSIZE_T size) {
    recording.calls.push_back("InitializeProcThreadAttributeList");
    return __real_InitializeProcThreadAttributeList(list, attribute_count, flags, size);
}

BOOL __wrap_UpdateProcThreadAttribute(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD flags,
                                      DWORD_PTR attribute, PVOID value, SIZE_T size,
                                      PVOID previous_value, PSIZE_T return_size) {
    recording.calls.push_back("UpdateProcThreadAttribute");
    if (!recording.update_attribute_result) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    return __real_UpdateProcThreadAttribute(list, flags, attribute, value, size, previous_value,
                                            return_size);
}

BOOL __wrap_CreateProcessW(LPCWSTR application_name, LPWSTR command_line,
                           LPSECURITY_ATTRIBUTES /*process_attributes*/,
                           LPSECURITY_ATTRIBUTES /*thread_attributes*/, BOOL inherit_handles,
                           DWORD creation_flags, LPVOID environment, LPCWSTR current_directory,
                           LPSTARTUPINFOW startup_info, LPPROCESS_INFORMATION process_information) {
    recording.calls.push_back("CreateProcessW");
    recording.application_name = application_name;
    recording.command_line = command_line;
    recording.inherit_handles = inherit_handles;
    recording.creation_flags = creation_flags;
    recording.has_environment = environment != nullptr;
    if (current_directory != nullptr) {
        recording.current_directory = current_directory;
    }
    recording.startup_size = startup_info->cb;
    recording.startup_flags = startup_info->dwFlags;
    recording.show_window = startup_info->wShowWindow;
    if (startup_info->lpTitle != nullptr) {
        recording.title = startup_info->lpTitle;
    }
    if (startup_info->cb == sizeof(STARTUPINFOEXW)) {
        LPPROC_THREAD_ATTRIBUTE_LIST list =
            reinterpret_cast<STARTUPINFOEXW *>(startup_info)->lpAttributeList;
        for (DWORD i = 0; list != nullptr && i < list->count; ++i) {
            const ProcThreadAttribute &entry = attribute_entries(list)[i];
            recording.attributes.push_back(
                {entry.attribute, entry.size, *static_cast<const WORD *>(entry.value)});
        }
    }
    if (!recording.create_process_result) {
        SetLastError(recording.create_process_error);
        return FALSE;
    }
    *process_information = PROCESS_INFORMATION{FAKE_PROCESS, FAKE_THREAD, 1234, 1234};
    return TRUE;
}

DWORD __wrap_ResumeThread(HANDLE thread) {
    recording.calls.push_back("ResumeThread");
    recording.resumed_thread = thread;
    SetLastError(recording.resume_error);
    return recording.resume_result;
}

BOOL __wrap_TerminateProcess(HANDLE process, UINT /*exit_code*/) {
    recording.calls.push_back("TerminateProcess");
    recording.terminated_process = process;
    return TRUE;
}

BOOL __wrap_ShellExecuteExW(SHELLEXECUTEINFOW *exec_info) {
    recording.calls.push_back("ShellExecuteExW");
    recording.shell_files.push_back(exec_info->lpFile);
    recording.shell_parameters.push_back(exec_info->lpParameters);
    exec_info->hInstApp = reinterpret_cast<HINSTANCE>(
        static_cast<ULONG_PTR>(recording.shell_result ? 42 : recording.shell_number));
    return recording.shell_result;
}

HRESULT __wrap_CoInitializeEx(LPVOID /*reserved*/, DWORD co_init) {
    recording.calls.push_back("CoInitializeEx");
    recording.co_init_flags = co_init;
    return S_OK;
}

UINT __wrap_GetSystemDirectoryW(LPWSTR buffer, UINT size) {
    recording.calls.push_back("GetSystemDirectoryW");
    const std::u16string directory = u"C:\\Windows\\system32";
    if (buffer == nullptr || size <= directory.size()) {
        return static_cast<UINT>(directory.size() + 1);
    }
    directory.copy(buffer, directory.size());
    buffer[directory.size()] = 0;
    return static_cast<UINT>(directory.size());
}

BOOL __wrap_SetCurrentDirectoryW(LPCWSTR path_name) {
    recording.calls.push_back("SetCurrentDirectoryW");
    recording.entered_directories.emplace_back(path_name);
    SetLastError(recording.enter_directory_error);
    return recording.enter_directory_error == ERROR_SUCCESS ? TRUE : FALSE;
}

// Reads every insert that a system text may name, so that a shorter array
// would be read past.
DWORD __wrap_FormatMessageW(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id,
                            LPWSTR buffer, DWORD size, void *arguments) {
    recording.calls.push_back("FormatMessageW");
    if ((flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0) {
        const auto *inserts = static_cast<const DWORD_PTR *>(arguments);
        recording.inserts.clear();
        for (int i = 0; i < 99; ++i) {
            recording.inserts.emplace_back(reinterpret_cast<const WCHAR *>(inserts[i]));
        }
    }
    return __real_FormatMessageW(flags, source, message_id, language_id, buffer, size, arguments);
}

BOOL __wrap_SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
    recording.calls.push_back("SetConsoleCtrlHandler");
    recording.ctrl_c_ignored = handler == nullptr && add;
    return TRUE;
}

HANDLE __wrap_CreateJobObjectA(LPSECURITY_ATTRIBUTES /*job_attributes*/, LPCSTR /*name*/) {
    recording.calls.push_back("CreateJobObjectA");
    SetLastError(recording.job_error);
    return recording.created_job;
}

BOOL __wrap_SetInformationJobObject(HANDLE /*job*/, JOBOBJECTINFOCLASS info_class, LPVOID info,
                                    DWORD info_length) {
    recording.calls.push_back("SetInformationJobObject");
    recording.job_info_class = info_class;
    recording.job_info_length = info_length;
    // The bytes, padding included: the command zeroes all of them.
    std::memcpy(recording.job_limits.data(), info, recording.job_limits.size());
    SetLastError(recording.job_error);
    return recording.set_information_result;
}

BOOL __wrap_AssignProcessToJobObject(HANDLE job, HANDLE process) {
    recording.calls.push_back("AssignProcessToJobObject");
    recording.assigned_job = job;
    recording.assigned_process = process;
    SetLastError(recording.job_error);
    return recording.assign_result;
}

DWORD __wrap_WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    recording.calls.push_back("WaitForSingleObject");
    recording.waited_handle = handle;
    recording.waited_ms = milliseconds;
    return WAIT_OBJECT_0;
}

BOOL __wrap_GetExitCodeProcess(HANDLE /*process*/, LPDWORD exit_code) {
    recording.calls.push_back("GetExitCodeProcess");
    *exit_code = recording.child_exit_code;
    return TRUE;
}

[[noreturn]] void __wrap_ExitProcess(UINT exit_code) {
    recording.calls.push_back("ExitProcess");
    throw ProcessExit{exit_code};
}

// Output is never a console here, so the text arrives through WriteFile.
BOOL __wrap_WriteConsoleW(HANDLE /*console_output*/, const void * /*buffer*/,
                          DWORD /*chars_to_write*/, LPDWORD /*chars_written*/,
                          LPVOID /*reserved*/) {
    recording.calls.push_back("WriteConsoleW");
    return FALSE;
}

BOOL __wrap_WriteFile(HANDLE /*file*/, LPCVOID buffer, DWORD bytes_to_write, LPDWORD bytes_written,
                      void * /*overlapped*/) {
    recording.calls.push_back("WriteFile");
    recording.output.append(static_cast<const char *>(buffer), bytes_to_write);
    if (bytes_written != nullptr) {
        *bytes_written = bytes_to_write;
    }
    return TRUE;
}

} // extern "C"

// The command never frees what lives until its end; here the process goes
// on after each simulated end, so those blocks are lost on purpose.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:compose_command_line\nleak:machine_attribute_list\nleak:interpreter_path\n"
           "leak:interpreter_parameters\nleak:build_parameters\nleak:retry_with_suffixes\n"
           "leak:parameters_block\n";
}
