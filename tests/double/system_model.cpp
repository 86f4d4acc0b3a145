// The double's model of the Windows machine: see system_model.h.
#include "tests/double/system_model.h"

#include "platform/linux/process/processes.h"
#include "platform/wide_text.h"
#include "tests/double/recording.h"

#include <cstring>
#include <vector>

// Keeps one shared state, recording.system, which a test configures first and the functions here
// then read and change. Hooks for a start store what the child would receive; where the modelled
// system refuses, they set the last error and report failure. The child's suspended and job flags
// gather over start, assignment and resumption, and end_command turns them into fates before it
// throws CommandKilled. open_elevated depends on shell_ran being set before the call. The __real_
// and __wrap_ names follow the linker's --wrap convention.
extern "C" DWORD __real_GetFileAttributesW(LPCWSTR file_name);

namespace {

// Only the addresses of these objects matter: each gives a distinct, non-null handle value, and
// int alignment keeps the low two bits clear, so none passes for a console pseudo-handle.
int elevated_process_object;
int console_input_object;
int console_output_object;
int log_file_object;
int parent_pipe_object;
int console_buffer_object;

// The files under C:\ are the fake ones; others are the real ones.
bool exists(const std::u16string &path) {
    // The prefix is compared exactly, so a relative path such as `.\tool` goes to the real file
    // system.
    if (path.starts_with(u"C:\\")) {
        return recording.files.contains(path);
    }
    return __real_GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::u16string> path_folders() {
    std::u16string value(8192, u'\0');
    DWORD length = GetEnvironmentVariableW(u"PATH", value.data(), 8192);
    // A missing variable gives length 0, and a value too long for the buffer gives the size it
    // needs; both end as an empty list.
    value.resize(length < 8192 ? length : 0);
    std::vector<std::u16string> folders;
    WideView rest(value);
    while (!rest.empty()) {
        WideView entry = take_list_entry(rest);
        // An empty entry, as in `a;;b`, would otherwise become the candidate `\name`.
        if (!entry.empty()) {
            folders.emplace_back(entry);
        }
    }
    return folders;
}

// The default value of `key` under either root, the current user's first;
// the registry compares key names without case.
const std::u16string *registered(std::u16string key) {
    for (char16_t &unit : key) {
        unit = ascii_lower(unit);
    }
    for (const auto *keys : {&recording.current_user_keys, &recording.machine_keys}) {
        for (const auto &[name, value] : *keys) {
            if (equals_ignoring_ascii_case(name, key)) {
                // Points into the recording, so it is valid only while that entry stays in place.
                return &value.text;
            }
        }
    }
    return nullptr;
}

HINSTANCE shell_number(DWORD number) {
    // hInstApp carries a number in a pointer's type; the cast through ULONG_PTR widens it to
    // pointer size first.
    return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(number));
}

// LimitFlags, at offset 16 of the job limits as the command set them.
DWORD job_limit_flags() {
    DWORD flags = 0;
    // The limits are raw bytes, in which two 64-bit time limits come before the flags; the copy
    // avoids an unaligned read.
    std::memcpy(&flags, recording.job_limits.data() + 16, sizeof(flags));
    return flags;
}

// The job's last handle closes with the command.
[[noreturn]] void end_command() {
    SystemModel &system = recording.system;
    DWORD flags = job_limit_flags();
    bool kills = system.child_in_job && (flags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) != 0;
    // The job's end wins over suspension: a suspended child in a kill-on-close job is ended, not
    // left behind.
    system.child_fate = kills                    ? Fate::ended_with_job
                        : system.child_suspended ? Fate::left_suspended
                                                 : Fate::runs;
    // A suspended child has run no code, so its own child keeps never_started. With both
    // kill-on-close and silent breakaway set, a running child ends with the job while the
    // grandchild runs on.
    if (!system.child_suspended) {
        bool inherits_job =
            system.child_in_job && (flags & JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK) == 0;
        system.grandchild_fate = kills && inherits_job ? Fate::ended_with_job : Fate::runs;
    }
    throw CommandKilled{};
}

} // namespace

// These are initialised with constant addresses, so a SystemModel built during another file's
// start-up already gets the final values.
const HANDLE FAKE_ELEVATED_PROCESS = &elevated_process_object;
const HANDLE FAKE_CONSOLE_INPUT = &console_input_object;
const HANDLE FAKE_CONSOLE_OUTPUT = &console_output_object;
const HANDLE FAKE_LOG_FILE = &log_file_object;
const HANDLE FAKE_PARENT_PIPE = &parent_pipe_object;
const HANDLE CHILDS_CONSOLE_BUFFER = &console_buffer_object;

// The shell's look-up of a bare name.

std::u16string shell_resolution(const SHELLEXECUTEINFOW &exec_info) {
    std::u16string file = exec_info.lpFile;
    // A name with a separator or a drive colon is not looked up: it comes back as given, whether
    // or not it exists.
    if (file.find_first_of(u"\\/:") != std::u16string::npos) {
        return file;
    }
    bool given = exec_info.lpDirectory != nullptr && exec_info.lpDirectory[0] != 0;
    bool the_opens = recording.system.shell_working_directory == ShellWorkingDirectory::the_opens;
    // "." makes exists() ask the real file system about the test process's own working directory.
    std::vector<std::u16string> folders{given && the_opens ? exec_info.lpDirectory : u".",
                                        recording.system.windows_folder,
                                        recording.system.windows_folder + u"\\system32"};
    for (std::u16string &folder : path_folders()) {
        folders.push_back(std::move(folder));
    }
    for (const std::u16string &folder : folders) {
        // All suffixes are tried in one folder before the next, so `tool.cmd` in the first folder
        // beats `tool.exe` in the second.
        for (const char16_t *suffix : {u"", u".pif", u".com", u".exe", u".bat", u".lnk", u".cmd"}) {
            std::u16string candidate = folder + u"\\" + file + suffix;
            if (exists(candidate)) {
                return candidate;
            }
        }
    }
    for (const std::u16string &name : {file, file + u".exe"}) {
        if (const std::u16string *program = registered(app_paths_key(name))) {
            return *program;
        }
    }
    return file;
}

// Elevation.

bool refuses_elevation(LPCWSTR application) {
    // The name must match an entry exactly, and must not be null, since a string is built from it.
    if (!recording.system.asks_for_elevation.contains(application)) {
        return false;
    }
    SetLastError(ERROR_ELEVATION_REQUIRED);
    return true;
}

std::optional<BOOL> open_elevated(SHELLEXECUTEINFOW *exec_info) {
    SystemModel &system = recording.system;
    if (!system.asks_for_elevation.contains(system.shell_ran)) {
        // No value means the caller carries on with an ordinary open. A refusal returns a value
        // too, FALSE, so test for presence before reading the result.
        return std::nullopt;
    }
    if (!system.consent) {
        exec_info->hInstApp = shell_number(SE_ERR_ACCESSDENIED);
        SetLastError(ERROR_CANCELLED);
        return FALSE;
    }
    system.started_elevated = true;
    // ShellExecuteExW reports success with a number above 32; no other property of this one
    // matters.
    exec_info->hInstApp = shell_number(42);
    if ((exec_info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0) {
        exec_info->hProcess = FAKE_ELEVATED_PROCESS;
    }
    return TRUE;
}

// The job list and the kill-on-close job.

BOOL update_job_list(LPPROC_THREAD_ATTRIBUTE_LIST list, PVOID value, SIZE_T size) {
    if (!recording.system.job_list_known) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // The list never grows past its capacity, and the size must be that of exactly one handle.
    if (list->count == list->capacity || size != sizeof(HANDLE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    attribute_entries(list)[list->count++] =
        ProcThreadAttribute{PROC_THREAD_ATTRIBUTE_JOB_LIST, size, value};
    return TRUE;
}

void note_child_start(DWORD creation_flags, HANDLE job) {
    SystemModel &system = recording.system;
    system.child_suspended = (creation_flags & CREATE_SUSPENDED) != 0;
    // The null test comes first because created_job may be null as well, and two nulls would then
    // count as membership.
    system.child_in_job = job != nullptr && job == recording.created_job;
    // The kill comes after both flags are stored, because end_command derives the fates from them.
    if (system.command_kill == CommandKill::after_start) {
        end_command();
    }
}

void note_child_resumed() {
    // From here a kill during the wait finds a running child, which has a child of its own.
    recording.system.child_suspended = false;
}

void note_child_assigned() {
    // The second way into the job, for a child that was not created in it.
    recording.system.child_in_job = true;
}

// Handles and their inheritance.

namespace {

bool is_command_handle(HANDLE handle) {
    // The elevated process and the child's console buffer are left out, so SetHandleInformation
    // fails for them.
    for (HANDLE own : {FAKE_CONSOLE_INPUT, FAKE_CONSOLE_OUTPUT, FAKE_LOG_FILE, FAKE_PARENT_PIPE}) {
        if (handle == own) {
            return true;
        }
    }
    return false;
}

bool is_console_pseudo_handle(HANDLE handle) {
    // Both low bits must be set: 3, 7 and 11 qualify, 4 and 8 do not. INVALID_HANDLE_VALUE, with
    // every bit set, qualifies too.
    return (reinterpret_cast<ULONG_PTR>(handle) & 3) == 3;
}

} // namespace

BOOL update_handle_list(LPPROC_THREAD_ATTRIBUTE_LIST list, PVOID value, SIZE_T size) {
    if (!recording.system.handle_list_known) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // The size must cover whole handles, at least one: with 8-byte handles, 24 names three and 12
    // is refused.
    if (list->count == list->capacity || size == 0 || size % sizeof(HANDLE) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    attribute_entries(list)[list->count++] =
        ProcThreadAttribute{PROC_THREAD_ATTRIBUTE_HANDLE_LIST, size, value};
    return TRUE;
}

bool note_child_handles(BOOL inherit, DWORD creation_flags, const STARTUPINFOW &startup,
                        const std::vector<HANDLE> *handle_list) {
    SystemModel &system = recording.system;
    std::set<HANDLE> inherited;
    // Without `inherit` the set stays empty, even when a list is given.
    if (inherit != FALSE && handle_list != nullptr) {
        for (HANDLE handle : *handle_list) {
            if (is_console_pseudo_handle(handle) || !system.inheritable.contains(handle)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                // Returns before anything is stored, so a refused start leaves the previous
                // child_inherited and child_standard in place.
                return false;
            }
            inherited.insert(handle);
        }
    } else if (inherit != FALSE) {
        inherited = system.inheritable;
    }
    bool shares_console = (creation_flags & CREATE_NEW_CONSOLE) == 0;
    std::array<HANDLE, 3> standard{CHILDS_CONSOLE_BUFFER, CHILDS_CONSOLE_BUFFER,
                                   CHILDS_CONSOLE_BUFFER};
    if ((startup.dwFlags & STARTF_USESTDHANDLES) != 0) {
        const HANDLE given[] = {startup.hStdInput, startup.hStdOutput, startup.hStdError};
        for (std::size_t i = 0; i < standard.size(); ++i) {
            // With the default model and no handle list, only the parent's pipe is inherited, so a
            // log file given as standard output ends up null here until it is made inheritable.
            bool reaches = inherited.contains(given[i]) ||
                           (is_console_pseudo_handle(given[i]) && shares_console);
            standard[i] = reaches ? given[i] : nullptr;
        }
    }
    system.child_inherited = inherited;
    system.child_standard = standard;
    return true;
}

extern "C" {

HANDLE __wrap_GetStdHandle(DWORD std_handle) {
    // The standard handle numbers run downwards from -10, so input, output and error give 0, 1 and
    // 2. Anything above input wraps to a huge unsigned value and fails the same range test.
    DWORD index = STD_INPUT_HANDLE - std_handle;
    if (index >= 3) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return recording.system.standard_handles[index];
}

BOOL __wrap_SetHandleInformation(HANDLE object, DWORD mask, DWORD flags) {
    // Recorded before the handle is checked, so refused calls count as well.
    recording.calls.push_back("SetHandleInformation");
    if (!is_command_handle(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A flag changes only if the mask names it; otherwise the call succeeds and changes nothing.
    if ((mask & HANDLE_FLAG_INHERIT) != 0) {
        if ((flags & HANDLE_FLAG_INHERIT) != 0) {
            recording.system.inheritable.insert(object);
        } else {
            recording.system.inheritable.erase(object);
        }
    }
    return TRUE;
}

} // extern "C"

// The title and the subsystem.

void note_title(LPCWSTR title) {
    WORD subsystem = recording.system.image_subsystem;
    // Subsystem 0, an unreadable header, does not raise the flag; only a header that names
    // something other than a console program does.
    if (title != nullptr && subsystem != 0 && subsystem != IMAGE_SUBSYSTEM_WINDOWS_CUI) {
        recording.system.title_for_a_window = true;
    }
}

extern "C" WORD __wrap_image_header_subsystem(LPCWSTR /*file*/) {
    recording.calls.push_back("image_header_subsystem");
    return recording.system.image_subsystem;
}

// The interpreter's line.

void note_command_line(LPCWSTR application, LPCWSTR command_line) {
    // Counts UTF-16 units of the whole line, quoted program name included: 8191 passes, 8192 sets
    // the flag.
    if (has_file_suffix(application, u"\\cmd.exe") &&
        std::u16string_view(command_line).size() > 8191) {
        recording.system.interpreter_line_too_long = true;
    }
}

// The apartment and the messages of its window.

void note_apartment(DWORD co_init) {
    // The multithreaded mode is the value 0, so it leaves in_apartment unchanged.
    if ((co_init & COINIT_APARTMENTTHREADED) != 0) {
        recording.system.in_apartment = true;
    }
}

void note_endless_wait() {
    // Noted before the possible kill, which throws; the `|=` keeps what an earlier wait found.
    recording.system.waited_deaf_in_apartment |= recording.system.in_apartment;
    if (recording.system.command_kill == CommandKill::during_wait) {
        end_command();
    }
}

extern "C" {

DWORD __wrap_MsgWaitForMultipleObjects(DWORD count, const HANDLE *handles, BOOL /*wait_all*/,
                                       DWORD milliseconds, DWORD wake_mask) {
    recording.calls.push_back("MsgWaitForMultipleObjects");
    SystemModel &system = recording.system;
    // Only a wait on a single handle is recorded by its handle; any other count leaves null.
    recording.waited_handle = count == 1 ? handles[0] : nullptr;
    recording.waited_ms = milliseconds;
    // Nothing here clears broadcast_sent, so only the first endless wait in an apartment queues a
    // message. Clearing queue_checked makes that message new.
    if (milliseconds == INFINITE && !system.broadcast_sent && system.in_apartment) {
        system.broadcast_sent = true;
        ++system.queued_messages;
        system.queue_checked = false;
    }
    if (milliseconds == INFINITE && system.command_kill == CommandKill::during_wait) {
        end_command();
    }
    if (system.queued_messages > 0 && !system.queue_checked && (wake_mask & QS_ALLINPUT) != 0) {
        // One past the last handle's index means input: with one handle the result is
        // WAIT_OBJECT_0 + 1, and the caller has to wait again for the child.
        return WAIT_OBJECT_0 + count;
    }
    // Unread input that is not new does not end the wait: the child does.
    return WAIT_OBJECT_0;
}

BOOL __wrap_PeekMessageW(MSG *message, HWND /*window*/, UINT /*filter_min*/, UINT /*filter_max*/,
                         UINT remove) {
    recording.calls.push_back("PeekMessageW");
    SystemModel &system = recording.system;
    // Looking is enough to make the queued messages old, even without removing them. A caller that
    // takes one of several and waits again is not woken for the rest.
    system.queue_checked = true;
    if (system.queued_messages == 0) {
        return FALSE;
    }
    *message = MSG{};
    if ((remove & PM_REMOVE) != 0) {
        --system.queued_messages;
    }
    return TRUE;
}

LRESULT __wrap_DispatchMessageW(const MSG * /*message*/) {
    recording.calls.push_back("DispatchMessageW");
    ++recording.system.dispatched_messages;
    return 0;
}

} // extern "C"
