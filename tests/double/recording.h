// The recording double: every wrapped service records its call. The launch,
// shell and job services are faked, and so is the system directory (that
// of Windows); the others call the real backend, except that output is
// captured and ExitProcess throws, so that a test regains control where the
// command would end.
#pragma once

#include "platform/linux/runtime/windows_extras.h"
#include "platform/windows_api.h"
#include "tests/double/system_model.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The handles that the fakes hand out.
extern const HANDLE FAKE_PROCESS;
extern const HANDLE FAKE_THREAD;
extern const HANDLE FAKE_JOB;

// Parameters as the command holds them: a block of the process heap, which
// is the C heap here; the direct route takes it over for its command line.
LPWSTR parameters_block(const char16_t *text);

struct ProcessExit {
    UINT exit_code;
};

struct RecordedAttribute {
    DWORD_PTR attribute;
    SIZE_T size;
    WORD value;
};

// A file of the Windows machine that the double stands for.
struct FakeFile {
    DWORD attributes;
    DWORD reparse_tag; // meaningful with FILE_ATTRIBUTE_REPARSE_POINT only
    bool image;        // GetBinaryTypeW can read its image header
};

// The find data's dwReserved0 is undefined without a reparse point: the
// double fills it with the tag of an alias, which must not be read.
constexpr DWORD UNDEFINED_RESERVED0 = IO_REPARSE_TAG_APPEXECLINK;

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_UNSUPPORTED_TYPE = 1630;

// The key of a program's App Paths registration.
std::u16string app_paths_key(const std::u16string &name);

enum class MachineAttribute { known, refused_by_list, refused_at_start };

struct Recording {
    std::vector<std::string> calls; // service names in call order

    // CreateProcessW.
    std::u16string application_name;
    std::u16string command_line;
    BOOL inherit_handles = FALSE;
    DWORD creation_flags = 0;
    bool has_environment = false;
    std::optional<std::u16string> current_directory;
    DWORD startup_size = 0;
    DWORD startup_flags = 0;
    WORD show_window = 0;
    // The title of the console the start makes; a title handed over where
    // no console is made is one the startup record forbids.
    std::optional<std::u16string> title;
    bool title_without_console = false;
    std::vector<RecordedAttribute> attributes; // of the last start
    // The handle list of the last start, if it had one.
    std::optional<std::vector<HANDLE>> handle_list;
    // Whether the platform knows the machine attribute: Windows 11 does;
    // before it, the list refuses it, or, where the list takes it, the
    // start does, both with ERROR_NOT_SUPPORTED.
    MachineAttribute machine_attribute = MachineAttribute::known;
    // The machine in the image's own header; 0 where it cannot be read.
    WORD image_machine = 0;
    // Whether the shell hands batch files to the interpreter: as on Linux
    // unless a test asks for the Windows answer.
    bool interpreter_runs_batch_files = false;
    // The command's own command line as GetCommandLineW gives it, which
    // the Windows entry splits into wmain's arguments; none, as on Linux,
    // unless a test gives one.
    std::optional<std::u16string> command_line_text;
    BOOL create_process_result = TRUE;
    DWORD create_process_error = ERROR_SUCCESS;

    // The job, set up before the launch; a null job is one that failed.
    HANDLE created_job = FAKE_JOB;
    BOOL set_information_result = TRUE;
    BOOL assign_result = TRUE;
    DWORD job_error = ERROR_SUCCESS;

    // The resume of a suspended start, and the end of a refused child.
    HANDLE resumed_thread = nullptr;
    DWORD resume_result = 1;
    DWORD resume_error = ERROR_SUCCESS;
    HANDLE terminated_process = nullptr;
    BOOL terminate_result = TRUE;

    // Console control, as the system keeps it: the ignore flag, which a
    // child inherits, and the routines, which it does not. At each launch,
    // what a Ctrl+C would do to the command then, and what the child
    // inherits.
    bool ctrl_c_ignored = false;
    std::vector<PHANDLER_ROUTINE> ctrl_routines;
    std::optional<bool> survives_ctrl_c_at_launch;
    bool child_inherits_ctrl_c_ignore = false;

    // The wait.
    JOBOBJECTINFOCLASS job_info_class{};
    DWORD job_info_length = 0;
    std::array<unsigned char, sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION)> job_limits{};
    // A child that has ended already: the system refuses to assign it
    // (access denied) and a wait for it returns at once. One that runs
    // still is not ready for a wait without time.
    bool child_ended = false;
    HANDLE assigned_job = nullptr;
    HANDLE assigned_process = nullptr;
    HANDLE waited_handle = nullptr;
    DWORD waited_ms = 0;
    DWORD child_exit_code = 0;

    // The shell route: COM's flags, then each open's file and parameters;
    // the fake shell answers every open with `shell_result`, and a failure
    // with `shell_number` in hInstApp.
    DWORD co_init_flags = 0;
    std::vector<std::u16string> shell_files;
    std::vector<std::u16string> shell_parameters;
    std::vector<ULONG> shell_masks;
    BOOL shell_result = TRUE;
    DWORD shell_number = 0;
    // What a successful open reports in hProcess when asked to.
    HANDLE shell_process = nullptr;

    // The files under C:\, by full path; what is not there does not exist.
    // Other paths are the real ones.
    std::map<std::u16string, FakeFile> files;

    // The registry: the default values of keys under the current user's
    // and the machine's root, by key name, which the registry compares
    // without case.
    struct RegistryValue {
        DWORD type; // REG_SZ or REG_EXPAND_SZ
        std::u16string text;
    };
    std::map<std::u16string, RegistryValue> current_user_keys;
    std::map<std::u16string, RegistryValue> machine_keys;

    // SetCurrentDirectoryW, asked after a failed launch: the directories
    // asked, and the error of one that cannot be entered (ERROR_SUCCESS:
    // entered).
    std::vector<std::u16string> entered_directories;
    DWORD enter_directory_error = ERROR_SUCCESS;

    // The inserts of the system text, all 99 read.
    std::vector<std::u16string> inserts;

    // Messages as a Windows machine gives them, an English (United States)
    // one unless a test says otherwise. The thread's user-interface
    // language; the module's string table is the Linux layer's, whose
    // loader finds exactly the language asked for and falls back to none.
    // The console the command is attached to: its output code page (0:
    // the command has none), a change of it that another program on the
    // console makes right after the command first reads it (0: none), and
    // what WriteConsoleW put on it, which it takes only while standard
    // output is not redirected. The OEM and ANSI code pages, which
    // WideCharToMultiByte also takes as CP_OEMCP and CP_ACP.
    LANGID ui_language = 0x0409;
    UINT console_output_code_page = 437;
    UINT console_code_page_change = 0;
    bool output_redirected = true;
    std::u16string console_text;
    UINT oem_code_page = 437;
    UINT ansi_code_page = 1252;

    std::string output; // the bytes written to any file

    SystemModel system;
};

extern Recording recording;

// What `run` writes to standard error, read from the file it went to.
std::string standard_error_of(void (*run)());
