// What the double models of the Windows machine beyond the calls it
// records: the decisions of the command rest on these, each as Microsoft's
// page for it describes the system, so that a test of a decision fails
// while the decision is wrong.
#pragma once

#include "platform/windows_api.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

constexpr DWORD ERROR_CANCELLED = 1223;

// The shell's look-up of a bare name ("Application Registration"): the
// current working directory, the Windows folder, System32, each PATH
// folder, with the name as given and then its own suffixes, then the App
// Paths registrations. The page does not say which folder the current
// working directory is; a test runs each reading.
enum class ShellWorkingDirectory { the_opens, the_commands };

// The handle the shell gives for a process it started elevated: it lacks
// the rights a job's assignment needs.
extern const HANDLE FAKE_ELEVATED_PROCESS;

// The handles of the command that the double stands for: its console's
// input and screen buffer, a file its output was redirected to, and a pipe
// that its own parent left it inheritable. A child's standard handle that
// is its console's buffer, as STARTUPINFOW gives it without
// STARTF_USESTDHANDLES.
extern const HANDLE FAKE_CONSOLE_INPUT;
extern const HANDLE FAKE_CONSOLE_OUTPUT;
extern const HANDLE FAKE_LOG_FILE;
extern const HANDLE FAKE_PARENT_PIPE;
extern const HANDLE CHILDS_CONSOLE_BUFFER;

// When the command is ended from outside (a kill, its console closed, a
// Ctrl+Break): not at all, right after CreateProcessW has returned, or
// while it waits without time limit.
enum class CommandKill { never, after_start, during_wait };

// What became of a process when the command ended.
enum class Fate { never_started, runs, ended_with_job, left_suspended };

// The command ended from outside, thrown where it would end.
struct CommandKilled {};

struct SystemModel {
    // The shell's look-up, under one reading of its working directory, and
    // what it ran for the last open: the file it found, the program
    // registered for the name, or the name as given.
    ShellWorkingDirectory shell_working_directory = ShellWorkingDirectory::the_opens;
    // The Windows folder (GetWindowsDirectoryW), which holds the system
    // folder, system32.
    std::u16string windows_folder = u"C:\\Windows";
    std::u16string shell_ran;

    // Elevation: CreateProcessW does not elevate, and fails with
    // ERROR_ELEVATION_REQUIRED for an image whose manifest asks for it; the
    // shell's open asks the user's consent and starts it elevated, or fails
    // with ERROR_CANCELLED. The handle it gives for the elevated process
    // cannot be assigned to the command's job (access denied).
    std::set<std::u16string> asks_for_elevation;
    bool consent = true;
    bool started_elevated = false;

    // PROC_THREAD_ATTRIBUTE_JOB_LIST (UpdateProcThreadAttribute) exists
    // from Windows 10 on; an older build refuses it, as any attribute it
    // does not know.
    bool job_list_known = true;

    // The child of the direct route, as the system keeps it: whether it
    // runs its program (not suspended) and is in the job (created in it
    // through the job list, or assigned). A child that runs starts a child
    // of its own. A kill-on-close job (JOBOBJECT_BASIC_LIMIT_INFORMATION)
    // ends each process in it when its last handle closes, at the latest
    // when the command ends; with silent breakaway the processes that those
    // start are not in it. What became of the child and its own child then.
    bool child_suspended = false;
    bool child_in_job = false;
    CommandKill command_kill = CommandKill::never;
    Fate child_fate = Fate::never_started;
    Fate grandchild_fate = Fate::never_started;

    // Handles and their inheritance ("Inheritance", STARTUPINFOW,
    // UpdateProcThreadAttribute): the command's standard handles, which
    // handles are inheritable (SetHandleInformation changes it for a
    // handle of the command; any other value is no handle), and whether
    // the build knows the handle list. A child started with
    // bInheritHandles inherits every inheritable handle or, with a handle
    // list, those it names, each of which must be inheritable and no
    // pseudo-handle, or the start fails. Its standard handles are those of
    // STARTF_USESTDHANDLES, each only where it inherited it or, a console
    // pseudo-handle of a build before Windows 8, shares that console;
    // without that flag they are its console's buffers. What it inherited
    // and the standard handles it got.
    HANDLE standard_handles[3] = {FAKE_CONSOLE_INPUT, FAKE_LOG_FILE, FAKE_CONSOLE_OUTPUT};
    std::set<HANDLE> inheritable{FAKE_PARENT_PIPE};
    bool handle_list_known = true;
    std::set<HANDLE> child_inherited;
    std::optional<std::array<HANDLE, 3>> child_standard;

    // The subsystem in the image's header, 0 where it cannot be read. The
    // startup record's title must be null for a graphical image
    // (STARTUPINFOW): whether a start handed one to a process that is not
    // known to be a console one.
    WORD image_subsystem = 0;
    bool title_for_a_window = false;

    // The command interpreter reads at most 8,191 characters of its
    // command line ("Command prompt (Cmd.exe) command-line string
    // limitation"); past that it prints its own complaint and runs
    // nothing, while its start succeeded. Whether a start handed it such a
    // line.
    bool interpreter_line_too_long = false;

    // COM's single-threaded apartment makes a window on the thread
    // (CoInitializeEx), and a thread with windows must handle their
    // messages while it waits, or the system may hang (WaitForSingleObject,
    // remarks): a broadcast comes for that window during each wait without
    // time limit. MsgWaitForMultipleObjects returns for input that is new
    // since the queue was last checked.
    bool in_apartment = false;
    bool waited_deaf_in_apartment = false;
    bool broadcast_sent = false;
    int queued_messages = 0;
    bool queue_checked = false;
    int dispatched_messages = 0;
};

// The hooks of the recording wrappers, in the order of the model.

// The file the shell runs for `exec_info`'s lpFile.
std::u16string shell_resolution(const SHELLEXECUTEINFOW &exec_info);

// CreateProcessW's refusal of an image that asks for elevation.
bool refuses_elevation(LPCWSTR application);

// The shell's open of what it resolved, where that asks for elevation;
// nothing for any other.
std::optional<BOOL> open_elevated(SHELLEXECUTEINFOW *exec_info);

// UpdateProcThreadAttribute for the job list, as the modelled build does
// it: adds the entry to `list`, or refuses it with ERROR_NOT_SUPPORTED.
BOOL update_job_list(LPPROC_THREAD_ATTRIBUTE_LIST list, PVOID value, SIZE_T size);

// UpdateProcThreadAttribute for the handle list, as the modelled build
// does it.
BOOL update_handle_list(LPPROC_THREAD_ATTRIBUTE_LIST list, PVOID value, SIZE_T size);

// What a start inherits and the standard handles it gets, as the system
// decides them for `inherit`, the startup record and the handle list (null:
// none); false, with the error set, when the system refuses the start.
bool note_child_handles(BOOL inherit, DWORD creation_flags, const STARTUPINFOW &startup,
                        const std::vector<HANDLE> *handle_list);

// A successful CreateProcessW with `creation_flags`, its child created in
// `job` (null: in none); ends the command there when the test says so.
void note_child_start(DWORD creation_flags, HANDLE job);

// The child resumed, or assigned to the job.
void note_child_resumed();
void note_child_assigned();

// A start hands over `title`, the startup record's lpTitle.
void note_title(LPCWSTR title);

// A start of `application` with `command_line`.
void note_command_line(LPCWSTR application, LPCWSTR command_line);

// COM's apartment entered.
void note_apartment(DWORD co_init);

// WaitForSingleObject without time limit begins, which handles no
// messages; ends the command there when the test says so.
void note_endless_wait();
