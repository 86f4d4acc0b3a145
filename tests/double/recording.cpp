// The recording double's wrapped services.
#include "tests/double/recording.h"

#include "platform/command_line.h"
#include "platform/linux/process/processes.h"
#include "platform/wide_text.h"
#include "tests/support/driver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

// Stands in for system services at link time: a `__wrap_` function usually notes its name in the
// shared `recording`, keeps the arguments of interest, and answers from fields that the test set
// beforehand. Paths under `C:\` are looked up in the recording's file map, while others go on to
// the `__real_` functions. A test therefore assigns a fresh `Recording`, sets the answers, runs
// the code and reads back what was kept. The state is global and is not reset here, so without
// that fresh start the calls of an earlier test would still be counted.
Recording recording;

namespace {
// Only the addresses of these objects are used. They give distinct handles that are not null, so a
// test can tell which one a service was given.
int process_object;
int thread_object;
int job_object;
int find_object;
const HANDLE FAKE_FIND = &find_object;
} // namespace

// The `extern` declarations in the header give these constants external linkage, which a
// namespace-scope `const` would otherwise lack. They are address constants, set before any dynamic
// initialisation, so `recording` can take `FAKE_JOB` as its default job although it is defined
// earlier.
const HANDLE FAKE_PROCESS = &process_object;
const HANDLE FAKE_THREAD = &thread_object;
const HANDLE FAKE_JOB = &job_object;

std::u16string app_paths_key(const std::u16string &name) {
    return u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name;
}

LPWSTR parameters_block(const char16_t *text) {
    return wide_duplicate(text);
}

std::string standard_error_of(void (*run)()) {
    std::fflush(stderr);
    ScratchFolder scratch;
    std::string file_name = scratch.path() + "/stderr";
    int file = open(file_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    int saved = dup(2);
    dup2(file, 2);
    run();
    // As the command left it: nothing here writes or flushes first.
    std::string written(65536, '\0');
    ssize_t count = pread(file, written.data(), written.size(), 0);
    dup2(saved, 2);
    close(saved);
    close(file);
    written.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return written;
}

namespace {

// A Ctrl+C goes to no routine when it is ignored; otherwise to each routine,
// the last added first, until one returns TRUE; when none does, the
// default routine ends the process.
bool survives_ctrl_c() {
    if (recording.ctrl_c_ignored) {
        return true;
    }
    // The registered routines are really called, so their side effects happen too. The search
    // stops at the first one that handles the event, and with no routines the answer is false.
    return std::any_of(recording.ctrl_routines.rbegin(), recording.ctrl_routines.rend(),
                       [](PHANDLER_ROUTINE routine) { return routine(CTRL_C_EVENT) != FALSE; });
}

// The comparison is exact: `c:\a` with a small letter, or `C:a` without the backslash, counts as a
// real path.
bool is_fake_path(const WCHAR *path) {
    return std::u16string_view(path).starts_with(u"C:\\");
}

// For `C:\tool.*` the pattern is cut to `C:\tool`, which accepts `C:\tool`, `C:\tool.exe` and
// `C:\tool.tar.gz`. `C:\tools.exe` fails because the next unit is not a dot, and `C:\tool.d\a.exe`
// because a backslash follows. The size test must come before the indexing.
bool matches(std::u16string_view pattern, std::u16string_view path) {
    if (pattern.ends_with(u".*")) {
        pattern.remove_suffix(2);
        return path == pattern || (path.starts_with(pattern) && path.size() > pattern.size() &&
                                   path[pattern.size()] == u'.' &&
                                   path.find(u'\\', pattern.size()) == std::u16string_view::npos);
    }
    return path == pattern;
}

std::u16string lower_case(std::u16string_view text) {
    std::u16string lower(text);
    for (char16_t &unit : lower) {
        unit = ascii_lower(unit);
    }
    return lower;
}

// A folder as the folder services give it: the size it needs with its
// NUL when the buffer is too small, else its length.
UINT copy_folder(std::u16string_view folder, LPWSTR buffer, UINT size) {
    // `C:\Windows` has 10 units: a size of 10 returns 11 and writes nothing, while a size of 11
    // copies the text and returns 10. A caller thus knows the copy was made when the result is
    // below its size.
    if (buffer == nullptr || size <= folder.size()) {
        return static_cast<UINT>(folder.size() + 1);
    }
    // `copy` adds no terminator, so the next statement writes it.
    folder.copy(buffer, folder.size());
    buffer[folder.size()] = 0;
    return static_cast<UINT>(folder.size());
}

// Both launch routes call this before deciding on success, so a refused launch also leaves the
// console state of that moment. It runs the registered control routines.
void note_launch() {
    recording.survives_ctrl_c_at_launch = survives_ctrl_c();
    recording.child_inherits_ctrl_c_ignore = recording.ctrl_c_ignored;
}

// The code pages that WideCharToMultiByte names by role, and the two
// single-byte ones of an English (United States) system.
constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_US_OEM = 437;
constexpr UINT CP_WESTERN_ANSI = 1252;

// The letters of code page 437 that the tests write, with their bytes.
constexpr std::pair<WCHAR, unsigned char> US_OEM_LETTERS[] = {
    {u'\u00e4', 0x84}, {u'\u00f6', 0x94}, {u'\u00fc', 0x81}, {u'\u00c4', 0x8E},
    {u'\u00d6', 0x99}, {u'\u00dc', 0x9A}, {u'\u00df', 0xE1}, {u'\u00e9', 0x82},
};

// The byte of `unit` in `code_page`, or -1 for one the double does not
// know: ASCII in both, and 1252 holds U+00A0 to U+00FF at their own value.
int single_byte(UINT code_page, WCHAR unit) {
    if (unit < 0x80) {
        return unit;
    }
    if (code_page == CP_WESTERN_ANSI) {
        return unit >= 0xA0 && unit <= 0xFF ? unit : -1;
    }
    for (const auto &[letter, byte] : US_OEM_LETTERS) {
        if (letter == unit) {
            return byte;
        }
    }
    return -1;
}

} // namespace

extern "C" {

// With the linker's wrap option, a call to a service lands in its `__wrap_` function, and the
// `__real_` name reaches the wrapped one. This works on plain symbol names, which is why the
// declarations need C linkage.
BOOL __real_InitializeProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list,
                                              DWORD attribute_count, DWORD flags, PSIZE_T size);
BOOL __real_UpdateProcThreadAttribute(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD flags,
                                      DWORD_PTR attribute, PVOID value, SIZE_T size,
                                      PVOID previous_value, PSIZE_T return_size);
DWORD __real_FormatMessageW(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id,
                            LPWSTR buffer, DWORD size, void *arguments);

BOOL __real_GetBinaryTypeW(LPCWSTR application_name, LPDWORD binary_type);
HANDLE __real_FindFirstFileW(LPCWSTR file_name, LPWIN32_FIND_DATAW find_data);
BOOL __real_FindClose(HANDLE find_file);

// A file whose image header cannot be read (an app execution alias: its
// reparse point cannot be opened as a file) is not recognised.
BOOL __wrap_GetBinaryTypeW(LPCWSTR application_name, LPDWORD binary_type) {
    recording.calls.push_back("GetBinaryTypeW");
    if (!is_fake_path(application_name)) {
        return __real_GetBinaryTypeW(application_name, binary_type);
    }
    auto file = recording.files.find(application_name);
    if (file == recording.files.end()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // A file without a readable image fails in one of two ways: with the reparse attribute it
    // gives `ERROR_CANT_ACCESS_FILE`, and without it `ERROR_BAD_EXE_FORMAT`.
    if (!file->second.image) {
        SetLastError(file->second.attributes & FILE_ATTRIBUTE_REPARSE_POINT ? ERROR_CANT_ACCESS_FILE
                                                                            : ERROR_BAD_EXE_FORMAT);
        return FALSE;
    }
    *binary_type = SCS_64BIT_BINARY;
    return TRUE;
}

// A name, or a name ending in ".*", which also matches the name without
// any suffix.
HANDLE __wrap_FindFirstFileW(LPCWSTR file_name, LPWIN32_FIND_DATAW find_data) {
    recording.calls.push_back("FindFirstFileW");
    if (!is_fake_path(file_name)) {
        return __real_FindFirstFileW(file_name, find_data);
    }
    // The map is walked in key order, so with `C:\tool.bat` and `C:\tool.exe` present, `C:\tool.*`
    // finds the `.bat` file.
    for (const auto &[path, file] : recording.files) {
        if (matches(file_name, path)) {
            *find_data = WIN32_FIND_DATAW{};
            find_data->dwFileAttributes = file.attributes;
            find_data->dwReserved0 = (file.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                                         ? file.reparse_tag
                                         : UNDEFINED_RESERVED0;
            std::u16string name = path.substr(path.rfind(u'\\') + 1);
            // `copy` writes no NUL; the cleared record supplies it, provided the name is shorter
            // than `cFileName`.
            name.copy(find_data->cFileName, name.size());
            return FAKE_FIND;
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

BOOL __wrap_FindClose(HANDLE find_file) {
    recording.calls.push_back("FindClose");
    // The fake handle is only the address of an integer and must not reach the real service.
    return find_file == FAKE_FIND ? TRUE : __real_FindClose(find_file);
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
    if (attribute == PROC_THREAD_ATTRIBUTE_JOB_LIST) {
        return update_job_list(list, value, size);
    }
    if (attribute == PROC_THREAD_ATTRIBUTE_HANDLE_LIST) {
        return update_handle_list(list, value, size);
    }
    if (recording.machine_attribute == MachineAttribute::refused_by_list) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    return __real_UpdateProcThreadAttribute(list, flags, attribute, value, size, previous_value,
                                            return_size);
}

WORD __wrap_image_header_machine(LPCWSTR /*file*/) {
    recording.calls.push_back("image_header_machine");
    return recording.image_machine;
}

// An answer about the system rather than an action: not recorded.
BOOL __wrap_interpreter_runs_batch_files() {
    return recording.interpreter_runs_batch_files ? TRUE : FALSE;
}

// As the Windows build reads GetCommandLineW's text; without one, as Linux.
LPCWSTR __wrap_typed_arguments(int index) {
    if (!recording.command_line_text) {
        return nullptr;
    }
    const std::u16string &line = *recording.command_line_text;
    return line.c_str() + argument_start(line, static_cast<std::size_t>(index));
}

BOOL __wrap_CreateProcessW(LPCWSTR application_name, LPWSTR command_line,
                           LPSECURITY_ATTRIBUTES /*process_attributes*/,
                           LPSECURITY_ATTRIBUTES /*thread_attributes*/, BOOL inherit_handles,
                           DWORD creation_flags, LPVOID environment, LPCWSTR current_directory,
                           LPSTARTUPINFOW startup_info, LPPROCESS_INFORMATION process_information) {
    recording.calls.push_back("CreateProcessW");
    note_launch();
    recording.application_name = application_name;
    recording.command_line = command_line;
    note_command_line(application_name, command_line);
    recording.inherit_handles = inherit_handles;
    recording.creation_flags = creation_flags;
    recording.has_environment = environment != nullptr;
    if (current_directory != nullptr) {
        recording.current_directory = current_directory;
    }
    recording.startup_size = startup_info->cb;
    recording.startup_flags = startup_info->dwFlags;
    recording.show_window = startup_info->wShowWindow;
    note_title(startup_info->lpTitle);
    if (startup_info->lpTitle != nullptr) {
        if ((creation_flags & CREATE_NEW_CONSOLE) != 0) {
            recording.title = startup_info->lpTitle;
        } else {
            recording.title_without_console = true;
        }
    }
    recording.attributes.clear();
    recording.handle_list.reset();
    bool forces_machine = false;
    HANDLE born_in_job = nullptr;
    if (startup_info->cb == sizeof(STARTUPINFOEXW)) {
        LPPROC_THREAD_ATTRIBUTE_LIST list =
            reinterpret_cast<STARTUPINFOEXW *>(startup_info)->lpAttributeList;
        for (DWORD i = 0; list != nullptr && i < list->count; ++i) {
            const ProcThreadAttribute &entry = attribute_entries(list)[i];
            recording.attributes.push_back(
                {entry.attribute, entry.size, *static_cast<const WORD *>(entry.value)});
            forces_machine |= entry.attribute == PROC_THREAD_ATTRIBUTE_MACHINE_TYPE;
            if (entry.attribute == PROC_THREAD_ATTRIBUTE_JOB_LIST) {
                born_in_job = *static_cast<const HANDLE *>(entry.value);
            }
            if (entry.attribute == PROC_THREAD_ATTRIBUTE_HANDLE_LIST) {
                const auto *handles = static_cast<const HANDLE *>(entry.value);
                recording.handle_list.emplace(handles, handles + entry.size / sizeof(HANDLE));
            }
        }
    }
    if (!recording.create_process_result) {
        SetLastError(recording.create_process_error);
        return FALSE;
    }
    if (refuses_elevation(application_name) ||
        !note_child_handles(inherit_handles, creation_flags, *startup_info,
                            recording.handle_list ? &*recording.handle_list : nullptr)) {
        return FALSE;
    }
    if (forces_machine && recording.machine_attribute == MachineAttribute::refused_at_start) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    *process_information = PROCESS_INFORMATION{FAKE_PROCESS, FAKE_THREAD, 1234, 1234};
    note_child_start(creation_flags, born_in_job);
    return TRUE;
}

DWORD __wrap_ResumeThread(HANDLE thread) {
    recording.calls.push_back("ResumeThread");
    recording.resumed_thread = thread;
    if (recording.resume_result != static_cast<DWORD>(-1)) {
        note_child_resumed();
    }
    SetLastError(recording.resume_error);
    return recording.resume_result;
}

BOOL __wrap_TerminateProcess(HANDLE process, UINT /*exit_code*/) {
    recording.calls.push_back("TerminateProcess");
    recording.terminated_process = process;
    return recording.terminate_result;
}

BOOL __wrap_ShellExecuteExW(SHELLEXECUTEINFOW *exec_info) {
    recording.calls.push_back("ShellExecuteExW");
    note_launch();
    recording.shell_files.push_back(exec_info->lpFile);
    recording.shell_parameters.push_back(exec_info->lpParameters);
    recording.shell_masks.push_back(exec_info->fMask);
    recording.system.shell_ran = shell_resolution(*exec_info);
    if (std::optional<BOOL> elevated = open_elevated(exec_info)) {
        return *elevated;
    }
    exec_info->hInstApp = reinterpret_cast<HINSTANCE>(
        static_cast<ULONG_PTR>(recording.shell_result ? 42 : recording.shell_number));
    if (recording.shell_result && (exec_info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0) {
        exec_info->hProcess = recording.shell_process;
    }
    return recording.shell_result;
}

HRESULT __wrap_CoInitializeEx(LPVOID /*reserved*/, DWORD co_init) {
    recording.calls.push_back("CoInitializeEx");
    recording.co_init_flags = co_init;
    note_apartment(co_init);
    return S_OK;
}

UINT __wrap_GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
    recording.calls.push_back("GetWindowsDirectoryW");
    return copy_folder(recording.system.windows_folder, buffer, size);
}

DWORD __real_GetFileAttributesW(LPCWSTR file_name);

DWORD __wrap_GetFileAttributesW(LPCWSTR file_name) {
    recording.calls.push_back("GetFileAttributesW");
    if (!is_fake_path(file_name)) {
        return __real_GetFileAttributesW(file_name);
    }
    auto file = recording.files.find(file_name);
    if (file == recording.files.end()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return file->second.attributes;
}

// The default value of a key, as RegGetValueW reads it: the flags restrict
// the types; with RRF_NOEXPAND the text comes as written; the size is in
// bytes with the NUL, and a buffer too small for it gets nothing.
LONG __wrap_RegGetValueW(HKEY key, LPCWSTR sub_key, LPCWSTR value, DWORD flags, LPDWORD type,
                         PVOID data, LPDWORD data_size) {
    recording.calls.push_back("RegGetValueW");
    if (value != nullptr || (flags & RRF_NOEXPAND) == 0) {
        ADD_FAILURE() << "only default values, as written, are modelled";
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    }
    const auto &keys =
        key == HKEY_CURRENT_USER ? recording.current_user_keys : recording.machine_keys;
    // The map orders its keys with regard to case, so its own `find` would miss a key spelled
    // differently. A linear search compares each name instead.
    auto found = std::find_if(keys.begin(), keys.end(), [&](const auto &entry) {
        return equals_ignoring_ascii_case(entry.first, lower_case(sub_key));
    });
    if (found == keys.end()) {
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    }
    const Recording::RegistryValue &stored = found->second;
    // Stored types and the flags that permit them are different constants. A `REG_SZ` value needs
    // `RRF_RT_REG_SZ`, and any other stored type is treated as an expandable string.
    DWORD allowed = stored.type == REG_SZ ? RRF_RT_REG_SZ : RRF_RT_REG_EXPAND_SZ;
    if ((flags & allowed) == 0) {
        return ERROR_UNSUPPORTED_TYPE;
    }
    if (type != nullptr) {
        *type = stored.type;
    }
    // The text `ab` needs (2 + 1) * 2 = 6 bytes.
    auto bytes = static_cast<DWORD>((stored.text.size() + 1) * sizeof(WCHAR));
    // The caller's variable holds the buffer size on entry and the needed size on return, so it
    // must be read before it is overwritten.
    DWORD room = *data_size;
    *data_size = bytes;
    // A null buffer only asks for the size, which has already been stored.
    if (data == nullptr) {
        return static_cast<LONG>(ERROR_SUCCESS);
    }
    if (room < bytes) {
        return ERROR_MORE_DATA;
    }
    std::char_traits<WCHAR>::copy(static_cast<WCHAR *>(data), stored.text.c_str(),
                                  stored.text.size() + 1);
    return static_cast<LONG>(ERROR_SUCCESS);
}

UINT __wrap_GetSystemDirectoryW(LPWSTR buffer, UINT size) {
    recording.calls.push_back("GetSystemDirectoryW");
    return copy_folder(recording.system.windows_folder + u"\\system32", buffer, size);
}

BOOL __wrap_SetCurrentDirectoryW(LPCWSTR path_name) {
    recording.calls.push_back("SetCurrentDirectoryW");
    recording.entered_directories.emplace_back(path_name);
    // The process's real directory does not change, so relative paths in later tests are
    // unaffected.
    SetLastError(recording.enter_directory_error);
    return recording.enter_directory_error == ERROR_SUCCESS ? TRUE : FALSE;
}

// Reads every insert that a system text may name, so that a shorter array
// would be read past. A system text ends in CR LF, as the system's message
// table holds it; the local heap is the C heap here.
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
    DWORD length =
        __real_FormatMessageW(flags, source, message_id, language_id, buffer, size, arguments);
    bool allocated = (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0;
    if (length == 0 || (flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 ||
        (!allocated && length + 3 > size)) {
        return length;
    }
    LPWSTR text = buffer;
    if (allocated) {
        auto *block = reinterpret_cast<LPWSTR *>(buffer);
        *block = static_cast<LPWSTR>(std::realloc(*block, (length + 3) * sizeof(WCHAR)));
        text = *block;
    }
    text[length++] = u'\r';
    text[length++] = u'\n';
    text[length] = 0;
    return length;
}

BOOL __wrap_SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
    recording.calls.push_back("SetConsoleCtrlHandler");
    std::vector<PHANDLER_ROUTINE> &routines = recording.ctrl_routines;
    // A null handler switches the ignore flag and leaves the routines as they are.
    if (handler == nullptr) {
        recording.ctrl_c_ignored = add != FALSE;
    } else if (add != FALSE) {
        routines.push_back(handler);
    } else {
        // The routine must have been added before, since erasing at the end iterator is undefined.
        // If it was added twice, one entry remains.
        routines.erase(std::find(routines.begin(), routines.end(), handler));
    }
    return TRUE;
}

HANDLE __wrap_CreateJobObjectA(LPSECURITY_ATTRIBUTES /*job_attributes*/, LPCSTR /*name*/) {
    recording.calls.push_back("CreateJobObjectA");
    // The three job services share `job_error`; which of them fails is chosen by the null job or
    // by the separate result fields.
    SetLastError(recording.job_error);
    return recording.created_job;
}

BOOL __wrap_SetInformationJobObject(HANDLE /*job*/, JOBOBJECTINFOCLASS info_class, LPVOID info,
                                    DWORD info_length) {
    recording.calls.push_back("SetInformationJobObject");
    recording.job_info_class = info_class;
    // The length is only noted. The copy below takes the full size of the extended limit record,
    // so `info` must be at least that large.
    recording.job_info_length = info_length;
    // The bytes, padding included: the command zeroes all of them.
    std::memcpy(recording.job_limits.data(), info, recording.job_limits.size());
    SetLastError(recording.job_error);
    return recording.set_information_result;
}

// An ended process is refused with access denied: observed behaviour, which
// the service's page does not describe.
BOOL __wrap_AssignProcessToJobObject(HANDLE job, HANDLE process) {
    recording.calls.push_back("AssignProcessToJobObject");
    recording.assigned_job = job;
    recording.assigned_process = process;
    if (recording.child_ended || process == FAKE_ELEVATED_PROCESS) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    SetLastError(recording.job_error);
    if (recording.assign_result && process == FAKE_PROCESS) {
        note_child_assigned();
    }
    return recording.assign_result;
}

// A wait without time ends when the child does.
DWORD __wrap_WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    recording.calls.push_back("WaitForSingleObject");
    recording.waited_handle = handle;
    recording.waited_ms = milliseconds;
    if (milliseconds == INFINITE) {
        note_endless_wait();
    }
    return milliseconds == 0 && !recording.child_ended ? WAIT_TIMEOUT : WAIT_OBJECT_0;
}

BOOL __wrap_GetExitCodeProcess(HANDLE /*process*/, LPDWORD exit_code) {
    recording.calls.push_back("GetExitCodeProcess");
    *exit_code = recording.child_exit_code;
    return TRUE;
}

[[noreturn]] void __wrap_ExitProcess(UINT exit_code) {
    recording.calls.push_back("ExitProcess");
    // The function may not return, and throwing is the way back to the test. Unlike a real exit,
    // this unwinds the caller's frames and runs their destructors, so a `noexcept` function on the
    // way would terminate the process.
    throw ProcessExit{exit_code};
}

// Answers about the system rather than actions: not recorded.
LANGID __wrap_GetThreadUILanguage() {
    return recording.ui_language;
}

UINT __wrap_GetOEMCP() {
    return recording.oem_code_page;
}

// 0 without a console, with an error, as the page allows.
UINT __wrap_GetConsoleOutputCP() {
    UINT code_page = recording.console_output_code_page;
    if (recording.console_code_page_change != 0) {
        recording.console_output_code_page = recording.console_code_page_change;
        recording.console_code_page_change = 0;
    }
    if (code_page == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return code_page;
}

int __real_WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide_text, int wide_count,
                               LPSTR multi_byte_text, int multi_byte_size, LPCSTR default_char,
                               BOOL *used_default_char);

// UTF-8 as Windows writes it (the layer's own conversion), and the two
// single-byte code pages of an English (United States) system for the
// characters the tests write; any other is a test the double cannot serve.
// A null output asks for the size; one too small for the bytes gets none.
int __wrap_WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide_text, int wide_count,
                               LPSTR multi_byte_text, int multi_byte_size, LPCSTR default_char,
                               BOOL *used_default_char) {
    UINT actual = code_page == CP_ACP     ? recording.ansi_code_page
                  : code_page == CP_OEMCP ? recording.oem_code_page
                                          : code_page;
    if (actual == CP_UTF8) {
        return __real_WideCharToMultiByte(actual, flags, wide_text, wide_count, multi_byte_text,
                                          multi_byte_size, default_char, used_default_char);
    }
    if ((actual != CP_US_OEM && actual != CP_WESTERN_ANSI) || wide_count <= 0) {
        ADD_FAILURE() << "code page " << actual << ", count " << wide_count << " not modelled";
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (multi_byte_size == 0) {
        return wide_count;
    }
    if (multi_byte_size < wide_count) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (int i = 0; i < wide_count; ++i) {
        int byte = single_byte(actual, wide_text[i]);
        if (byte < 0) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(wide_text[i])
                          << " in code page " << std::dec << actual << " not modelled";
        }
        multi_byte_text[i] = static_cast<char>(byte);
    }
    return wide_count;
}

// A console takes the text as it is: the code page translates only the
// narrow version's bytes. A handle redirected to a file or a pipe is
// refused (WriteConsole's remarks), and so is every handle of a command
// without a console.
BOOL __wrap_WriteConsoleW(HANDLE /*console_output*/, const void *buffer, DWORD chars_to_write,
                          LPDWORD chars_written, LPVOID /*reserved*/) {
    recording.calls.push_back("WriteConsoleW");
    if (recording.output_redirected || recording.console_output_code_page == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    recording.console_text.append(static_cast<const WCHAR *>(buffer), chars_to_write);
    if (chars_written != nullptr) {
        *chars_written = chars_to_write;
    }
    return TRUE;
}

BOOL __wrap_WriteFile(HANDLE /*file*/, LPCVOID buffer, DWORD bytes_to_write, LPDWORD bytes_written,
                      void * /*overlapped*/) {
    recording.calls.push_back("WriteFile");
    // Pieces are joined in call order whatever handle they went to. The byte count sets the end,
    // as the buffer need not be terminated.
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
    return "leak:compose_command_line\nleak:start_attribute_list\nleak:interpreter_path\n"
           "leak:interpreter_parameters\nleak:build_parameters\nleak:use_joined_parameters\n"
           "leak:retry_with_suffixes\n"
           "leak:parameters_block\nleak:take_title\n";
}
