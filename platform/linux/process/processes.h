// Linux backend, processes and jobs: the start of a child and its entry
// into a job before it executes, priority classes and attribute lists,
// process and thread handles, and the images and scripts this machine runs.
#pragma once

#include "platform/linux/runtime/runtime.h"
#include "platform/linux/runtime/system_calls.h"
#include "platform/linux/runtime/windows_extras.h"
#include "platform/wide_text.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The start of a child process: fork, its own set-up, its entry into a
// job, and the exec and its report.

// What the child gets besides its argv and this process's environment.
struct SpawnRequest {
    const char *path;
    int image; // the file at `path`, open, executed as it is; -1: by path
    char *const *argv;
    int directory;              // an open folder to start in, -1 for the current one
    bool standard_streams_only; // descriptors 0, 1 and 2, and no others
    bool new_session;           // a session and process group of its own
    std::optional<int> nice;    // the nice value the child takes, if any
    bool waited;                // someone waits for it: it keeps the terminal as input
    bool armed;                 // it dies with this process, unless its exec disarms it
    int job;                    // the channel of the job it enters first, -1 for none
};

struct SpawnedChild {
    pid_t pid = 0;
    int pidfd = -1;
    int job = -1; // the channel of the job it entered at its start
};

// The command's own arguments, as the kernel gave them and as converted
// (one after another in one block, as utf16_vector lays them out): a child
// argument equal to a converted one is handed on as the original bytes,
// which the lossless conversion makes the same, without a copy.
void remember_command_arguments(char *const *bytes, WCHAR *const *wide, std::size_t count);

// The bounds of the command's argument strings, which its command line
// shows, the same in a fork of it; false before they are remembered.
bool command_argument_area(unsigned long &start, unsigned long &end);

// Starts the child of a SpawnRequest without any shell; returns 0 or the
// errno of the failure: ENOENT for a missing program, or for a script whose
// "#!" interpreter is missing, which is then named as the failure's cause;
// ENOEXEC for a program that exists but whose loader or interpreter cannot
// run; EAGAIN when no process can be made or the job can no longer take
// it.
int spawn_child(const SpawnRequest &request, SpawnedChild &child);

// In a child between fork and exec: a SIGKILL when the thread that started
// it ends. False when `parent` has already ended, so that it never would.
bool arm_parent_death(pid_t parent);

// Kill-on-close jobs. The job's watcher holds a pidfd of each process in
// the job; a process enters it by sending one on the job's channel.

// The channel of the kill-on-close job that a child started to be waited
// for enters at its start, before it executes anything; -1 when there is
// none.
int waited_job_channel();

// In a child between fork and exec: sends its own pidfd on the job's
// `channel`. 0 once it is on its way, so that the job holds the child
// whatever its program does; else the errno of the failure, EAGAIN when
// the job can no longer take it. The child must not execute its program
// then.
int enter_job(int channel);

// Starting a program, for CreateProcessW and for the shell's "open" of an
// executable file.

// The argv of `arguments`, which must outlive it, with its null entry.
std::vector<char *> pointers_to(std::vector<std::string> &arguments);

// The folder at `path` held open to start a child in, or -1 with errno set.
int open_folder(const char *path);

// The cause of a failed launch when it is another file than the one
// launched. The step of a launch service that finds it names it; the
// service, as it ends, keeps it for launch_failure_cause.

// Names `unix_file` (a Unix path or a plain name; empty: the file launched)
// as what the failure that the running service is about to report is
// about, with `note` for the trace (empty: none).
void name_failure_cause(std::string_view unix_file, WideString note);

// As a launch service for `given` ends with `error` (ERROR_SUCCESS when it
// succeeded): a cause named meanwhile becomes the one of that failure, and
// a failure without one forgets what an earlier failure of `given` had.
void keep_failure_cause(DWORD error, LPCWSTR given);

// Windows priority classes as nice values.

// False when `creation_flags` names more than one priority class; otherwise
// true, with the class's nice value in `nice` (nothing when none is named).
bool nice_of_flags(DWORD creation_flags, std::optional<int> &nice);

// Gives the calling process the nice value `nice`, or the nearest to it
// that this user may set; a child calls it on itself before it executes
// its program. Only system calls, so it may run between fork and exec.
void set_own_nice(int nice);

// The layout of a process attribute list, which lives in the caller's
// buffer: a header, then `capacity` entries.

struct ProcThreadAttribute {
    DWORD_PTR attribute;
    SIZE_T size;
    PVOID value; // the caller's value, which must outlive the launch
};

struct PROC_THREAD_ATTRIBUTE_LIST {
    DWORD capacity;
    DWORD count;
};

// The entries, which follow the header.
ProcThreadAttribute *attribute_entries(LPPROC_THREAD_ATTRIBUTE_LIST list);

// The entry for `attribute`, or null.
const ProcThreadAttribute *find_attribute(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD_PTR attribute);

// Process and thread handles. A process handle holds a pidfd, so that
// waiting on it or signalling it never reaches another process that later
// got the same pid.

struct ProcessHandle : HandleHeader {
    pid_t pid;
    int pidfd;         // -1 when the kernel gave none
    DWORD pidfd_error; // why there is none
    bool ended;
    DWORD exit_code;   // valid once `ended`
    int ending_signal; // the signal that ended it, or 0
    int job_entered;   // the channel of the job it entered at its start, -1 for none
    int job;           // a copy of the channel of the job holding it, -1 for none
};

// The main thread of a process; on Linux its id is the pid. A child that
// was started suspended already runs: it entered its job at its start.
struct ThreadHandle : HandleHeader {
    pid_t tid;
    DWORD suspend_count;
};

// The records of a child's handles, made before the child starts so that a
// started child always gets them; null when out of memory.
ProcessHandle *new_process_handle();
ThreadHandle *new_thread_handle();

// Fills in `record` for `child`, which may be a child of this process (its
// exit code is then known) or not (its end can still be waited for). A
// child without a pidfd gets one here.
HANDLE adopt_process(ProcessHandle *record, const SpawnedChild &child);

HANDLE adopt_thread(ThreadHandle *record, pid_t tid, DWORD suspend_count);

// The process behind `handle`, or null after ERROR_INVALID_HANDLE.
ProcessHandle *process_of(HANDLE handle);

// What a wait for a process came to. A process whose job's watcher has
// gone is no longer guarded: it is killed, and the wait says so.
enum class ProcessWait { ended, timed_out, unguarded };

// Waits at most `timeout_ms` (-1: without limit) for the process to end.
ProcessWait wait_for_process(ProcessHandle &process, int timeout_ms);

// Recognising the executable images of this machine, which are ELF files.

// The IMAGE_FILE_MACHINE_* value of the ELF executable open at `fd`, or 0
// when it is none (a script, a document, another format).
WORD image_machine(int fd);

// Whether this machine runs images of `machine`.
bool machine_runs(WORD machine);

// The descriptor of the image at the absolute `path` that GetBinaryTypeW
// examined last, held open; -1 when it examined another file since.
int examined_image(const std::string &path);

// What the kernel executes: an ELF image, a script with a "#!" line, or a
// file of a format registered with it (binfmt_misc), which it runs through
// that format's interpreter. The execute bit alone makes nothing a program:
// every file on a FAT, NTFS or SMB mount has it.

// Whether the kernel executes the regular file at `path`; true when it
// cannot be read, as a program that may only be executed.
bool is_executable_format(const std::string &path);

// Whether a format registered with the kernel claims the file named `path`
// whose first bytes are `head`, zeros past its end, as the kernel reads
// it. Read only where nothing else tells, since it lists a folder.
bool registered_format_claims(std::string_view head, std::string_view path);

// The interpreter that a script's "#!" line names.

// The interpreter that a "#!" line at the start of `head` names, or empty.
std::string interpreter_of(std::string_view head);

// The interpreter of the script open at `fd`, or empty for anything else.
std::string interpreter_of_file(int fd);
