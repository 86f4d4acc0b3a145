// The recording double: every wrapped service records its call. The launch,
// shell and job services are faked, and so is the system directory (that
// of Windows); the others call the real backend, except that output is
// captured and ExitProcess throws, so that a test regains control where the
// command would end.
#pragma once

#include "platform/posix/windows_extras.h"
#include "platform/windows_api.h"

#include <array>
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
    std::optional<std::u16string> title;
    std::vector<RecordedAttribute> attributes;
    // A platform that does not know the attribute refuses it.
    BOOL update_attribute_result = TRUE;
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

    // The wait.
    bool ctrl_c_ignored = false;
    JOBOBJECTINFOCLASS job_info_class{};
    DWORD job_info_length = 0;
    std::array<unsigned char, sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION)> job_limits{};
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
    BOOL shell_result = TRUE;
    DWORD shell_number = 0;

    // SetCurrentDirectoryW, asked after a failed launch: the directories
    // asked, and the error of one that cannot be entered (ERROR_SUCCESS:
    // entered).
    std::vector<std::u16string> entered_directories;
    DWORD enter_directory_error = ERROR_SUCCESS;

    // The inserts of the system text, all 99 read.
    std::vector<std::u16string> inserts;

    std::string output; // the bytes written to any file
};

extern Recording recording;
