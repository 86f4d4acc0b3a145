// The boundary between the command and its operating system.
//
// The core is written against the Windows API and includes this header only.
// On Windows it is the SDK itself. Elsewhere it declares, with the Windows
// names and the x86-64 layouts, exactly the types, records, constants and
// services that the core uses, and the types their signatures need;
// platform/linux/ implements them. The names only that layer uses (the
// errors it reports, the values it answers with) are its own, in
// platform/linux/runtime/windows_extras.h.
#pragma once

#if defined(_WIN32)

#include <windows.h>

#include <shellapi.h>

#define WIDE_LITERAL(text) L##text

// Newer than the mingw-w64 headers.
#ifndef PROC_THREAD_ATTRIBUTE_MACHINE_TYPE
#define PROC_THREAD_ATTRIBUTE_MACHINE_TYPE 0x00020019
#endif
#ifndef IMAGE_FILE_MACHINE_ARM64
#define IMAGE_FILE_MACHINE_ARM64 0xAA64
#endif
#ifndef PROC_THREAD_ATTRIBUTE_JOB_LIST
#define PROC_THREAD_ATTRIBUTE_JOB_LIST 0x0002000D
#endif
#ifndef ERROR_ELEVATION_REQUIRED
#define ERROR_ELEVATION_REQUIRED 740
#endif

#else

#include <cstddef>
#include <cstdint>

#define WIDE_LITERAL(text) u##text

#define WINAPI
#define CALLBACK

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using LCID = DWORD;
using SIZE_T = std::size_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using WCHAR = char16_t;
using LPWSTR = WCHAR *;
using LPCWSTR = const WCHAR *;
using LPSTR = char *;
using LPCSTR = const char *;
using LPVOID = void *;
using LPCVOID = const void *;
using PVOID = void *;
using LPBYTE = BYTE *;
using LPDWORD = DWORD *;
using PSIZE_T = SIZE_T *;
using HANDLE = void *;
using HWND = struct HWND__ *;
using HKEY = struct HKEY__ *;
using HINSTANCE = struct HINSTANCE__ *;
using HMODULE = HINSTANCE;
using HLOCAL = void *;
using FARPROC = INT_PTR (*)();
using LPPROC_THREAD_ATTRIBUTE_LIST = struct PROC_THREAD_ATTRIBUTE_LIST *;
using PHANDLER_ROUTINE = BOOL (*)(DWORD control_type);
using HRESULT = LONG;
using LANGID = WORD;
using LONG_PTR = std::intptr_t;
using HRSRC = struct HRSRC__ *;
using HGLOBAL = void *;
using ENUMRESLANGPROCW = BOOL (*)(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language,
                                  LONG_PTR parameter);
using WPARAM = UINT_PTR;
using LPARAM = INT_PTR;
using LRESULT = INT_PTR;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-1));
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD MAX_PATH = 260;

// Error numbers, as the Windows system reports them.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_BAD_LENGTH = 24;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_BAD_ARGUMENTS = 160;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_ELEVATION_REQUIRED = 740;
constexpr DWORD ERROR_NO_ASSOCIATION = 1155;
constexpr DWORD ERROR_DDE_FAIL = 1156;
constexpr DWORD ERROR_DLL_NOT_FOUND = 1157;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_RESOURCE_LANG_NOT_FOUND = 1815;

// The shell's error numbers in hInstApp.
constexpr DWORD SE_ERR_OOM = 8;
constexpr DWORD SE_ERR_SHARE = 26;
constexpr DWORD SE_ERR_ASSOCINCOMPLETE = 27;
constexpr DWORD SE_ERR_DDETIMEOUT = 28;
constexpr DWORD SE_ERR_DDEFAIL = 29;
constexpr DWORD SE_ERR_DDEBUSY = 30;
constexpr DWORD SE_ERR_NOASSOC = 31;
constexpr DWORD SE_ERR_DLLNOTFOUND = 32;

// Process creation.
constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr DWORD IDLE_PRIORITY_CLASS = 0x00000040;
constexpr DWORD HIGH_PRIORITY_CLASS = 0x00000080;
constexpr DWORD REALTIME_PRIORITY_CLASS = 0x00000100;
constexpr DWORD CREATE_SEPARATE_WOW_VDM = 0x00000800;
constexpr DWORD CREATE_SHARED_WOW_VDM = 0x00001000;
constexpr DWORD BELOW_NORMAL_PRIORITY_CLASS = 0x00004000;
constexpr DWORD ABOVE_NORMAL_PRIORITY_CLASS = 0x00008000;
constexpr DWORD EXTENDED_STARTUPINFO_PRESENT = 0x00080000;
constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
constexpr DWORD STARTF_USESTDHANDLES = 0x00000100;
constexpr DWORD_PTR PROC_THREAD_ATTRIBUTE_HANDLE_LIST = 0x00020002;
constexpr DWORD_PTR PROC_THREAD_ATTRIBUTE_JOB_LIST = 0x0002000D;
constexpr DWORD_PTR PROC_THREAD_ATTRIBUTE_MACHINE_TYPE = 0x00020019;
constexpr DWORD WAIT_OBJECT_0 = 0;

constexpr WORD IMAGE_FILE_MACHINE_I386 = 0x014C;
constexpr WORD IMAGE_FILE_MACHINE_ARMNT = 0x01C4;
constexpr WORD IMAGE_FILE_MACHINE_AMD64 = 0x8664;
constexpr WORD IMAGE_FILE_MACHINE_ARM64 = 0xAA64;
constexpr WORD IMAGE_SUBSYSTEM_WINDOWS_GUI = 2;
constexpr WORD IMAGE_SUBSYSTEM_WINDOWS_CUI = 3;

// Show states.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;

// Shell open.
constexpr ULONG SEE_MASK_CLASSNAME = 0x00000001;
constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr ULONG SEE_MASK_FLAG_DDEWAIT = 0x00000100;
constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;
constexpr ULONG SEE_MASK_NO_CONSOLE = 0x00008000;

// Window messages, which a thread with windows handles while it waits.
constexpr UINT PM_REMOVE = 0x0001;
constexpr DWORD QS_ALLINPUT = 0x04FF;

// COM, which shell verbs may need.
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;

// The registry.
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002));
constexpr DWORD RRF_RT_REG_SZ = 0x00000002;
constexpr DWORD RRF_RT_REG_EXPAND_SZ = 0x00000004;
constexpr DWORD RRF_NOEXPAND = 0x10000000;

// Console control events.
constexpr DWORD CTRL_C_EVENT = 0;

// Jobs.
constexpr DWORD JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK = 0x00001000;
constexpr DWORD JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE = 0x00002000;
enum JOBOBJECTINFOCLASS { JobObjectExtendedLimitInformation = 9 };

// Files.
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
constexpr DWORD IO_REPARSE_TAG_APPEXECLINK = 0x8000001B;

// Text comparison.
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr DWORD NORM_IGNORECASE = 0x00000001;
constexpr int CSTR_EQUAL = 2;

// Resources and languages.
inline LPWSTR MAKEINTRESOURCEW(WORD id) {
    return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(id));
}
inline const LPWSTR RT_STRING = MAKEINTRESOURCEW(6);
constexpr DWORD RESOURCE_ENUM_LN = 0x0001;
constexpr WORD LANG_ENGLISH = 0x09;
constexpr WORD SUBLANG_NEUTRAL = 0x00;
constexpr WORD SUBLANG_ENGLISH_US = 0x01;
// A LANGID holds the primary language in its low 10 bits, the sublanguage
// above them.
constexpr LANGID MAKELANGID(WORD primary, WORD sublanguage) {
    return static_cast<LANGID>(sublanguage << 10 | primary);
}
constexpr WORD PRIMARYLANGID(LANGID language) {
    return language & 0x3FF;
}

// Messages and the console.
constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;
constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);
constexpr DWORD HANDLE_FLAG_INHERIT = 0x00000001;

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES *;

struct SHELLEXECUTEINFOW {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    void *lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    union {
        HANDLE hIcon;
        HANDLE hMonitor;
    };
    HANDLE hProcess;
};

struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW *;

struct STARTUPINFOEXW {
    STARTUPINFOW StartupInfo;
    LPPROC_THREAD_ATTRIBUTE_LIST lpAttributeList;
};

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION *;

union LARGE_INTEGER {
    LONGLONG QuadPart;
};

struct IO_COUNTERS {
    ULONGLONG ReadOperationCount;
    ULONGLONG WriteOperationCount;
    ULONGLONG OtherOperationCount;
    ULONGLONG ReadTransferCount;
    ULONGLONG WriteTransferCount;
    ULONGLONG OtherTransferCount;
};

struct JOBOBJECT_BASIC_LIMIT_INFORMATION {
    LARGE_INTEGER PerProcessUserTimeLimit;
    LARGE_INTEGER PerJobUserTimeLimit;
    DWORD LimitFlags;
    SIZE_T MinimumWorkingSetSize;
    SIZE_T MaximumWorkingSetSize;
    DWORD ActiveProcessLimit;
    ULONG_PTR Affinity;
    DWORD PriorityClass;
    DWORD SchedulingClass;
};

struct JOBOBJECT_EXTENDED_LIMIT_INFORMATION {
    JOBOBJECT_BASIC_LIMIT_INFORMATION BasicLimitInformation;
    IO_COUNTERS IoInfo;
    SIZE_T ProcessMemoryLimit;
    SIZE_T JobMemoryLimit;
    SIZE_T PeakProcessMemoryUsed;
    SIZE_T PeakJobMemoryUsed;
};

struct POINT {
    LONG x;
    LONG y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
    DWORD lPrivate;
};

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW *;

static_assert(sizeof(SHELLEXECUTEINFOW) == 112, "x86-64 layout");
static_assert(sizeof(STARTUPINFOW) == 104, "x86-64 layout");
static_assert(sizeof(STARTUPINFOEXW) == 112, "x86-64 layout");
static_assert(sizeof(PROCESS_INFORMATION) == 24, "x86-64 layout");
static_assert(sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION) == 144, "x86-64 layout");
static_assert(sizeof(MSG) == 48, "x86-64 layout");

// C linkage, as on Windows: the test double wraps these by symbol name.
extern "C" {

// Processes, jobs and waiting.
BOOL GetBinaryTypeW(LPCWSTR application_name, LPDWORD binary_type);
BOOL InitializeProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD attribute_count,
                                       DWORD flags, PSIZE_T size);
BOOL UpdateProcThreadAttribute(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD flags, DWORD_PTR attribute,
                               PVOID value, SIZE_T size, PVOID previous_value, PSIZE_T return_size);
void DeleteProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list);
BOOL CreateProcessW(LPCWSTR application_name, LPWSTR command_line,
                    LPSECURITY_ATTRIBUTES process_attributes,
                    LPSECURITY_ATTRIBUTES thread_attributes, BOOL inherit_handles,
                    DWORD creation_flags, LPVOID environment, LPCWSTR current_directory,
                    LPSTARTUPINFOW startup_info, LPPROCESS_INFORMATION process_information);
DWORD ResumeThread(HANDLE thread);
BOOL TerminateProcess(HANDLE process, UINT exit_code);
BOOL ShellExecuteExW(SHELLEXECUTEINFOW *exec_info);
HRESULT CoInitializeEx(LPVOID reserved, DWORD co_init);
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);
HANDLE CreateJobObjectA(LPSECURITY_ATTRIBUTES job_attributes, LPCSTR name);
BOOL SetInformationJobObject(HANDLE job, JOBOBJECTINFOCLASS info_class, LPVOID info,
                             DWORD info_length);
BOOL AssignProcessToJobObject(HANDLE job, HANDLE process);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE *handles, BOOL wait_all,
                                DWORD milliseconds, DWORD wake_mask);
BOOL PeekMessageW(MSG *message, HWND window, UINT filter_min, UINT filter_max, UINT remove);
LRESULT DispatchMessageW(const MSG *message);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code);
[[noreturn]] void ExitProcess(UINT exit_code);

// Environment, paths and files.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
BOOL NeedCurrentDirectoryForExePathW(LPCWSTR exe_name);
DWORD GetFullPathNameW(LPCWSTR file_name, DWORD buffer_length, LPWSTR buffer, LPWSTR *file_part);
DWORD GetFileAttributesW(LPCWSTR file_name);
HANDLE FindFirstFileW(LPCWSTR file_name, LPWIN32_FIND_DATAW find_data);
BOOL FindClose(HANDLE find_file);
HANDLE CreateFileW(LPCWSTR file_name, DWORD desired_access, DWORD share_mode,
                   LPSECURITY_ATTRIBUTES security_attributes, DWORD creation_disposition,
                   DWORD flags_and_attributes, HANDLE template_file);
DWORD GetFinalPathNameByHandleW(HANDLE file, LPWSTR file_path, DWORD length, DWORD flags);
BOOL CloseHandle(HANDLE object);
BOOL SetHandleInformation(HANDLE object, DWORD mask, DWORD flags);
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);
BOOL SetCurrentDirectoryW(LPCWSTR path_name);

// The registry.
LONG RegGetValueW(HKEY key, LPCWSTR sub_key, LPCWSTR value, DWORD flags, LPDWORD type, PVOID data,
                  LPDWORD data_size);

// Text.
int CompareStringW(LCID locale, DWORD flags, LPCWSTR string1, int count1, LPCWSTR string2,
                   int count2);
BOOL IsBadStringPtrW(LPCWSTR text, UINT_PTR max_length);

// Messages and the console.
HMODULE GetModuleHandleW(LPCWSTR module_name);
FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name);
LANGID GetThreadUILanguage();
BOOL EnumResourceLanguagesExW(HMODULE module, LPCWSTR type, LPCWSTR name,
                              ENUMRESLANGPROCW enum_function, LONG_PTR parameter, DWORD flags,
                              LANGID language);
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resource_data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id,
                     LPWSTR buffer, DWORD size, void *arguments);
HLOCAL LocalFree(HLOCAL memory);
HANDLE GetStdHandle(DWORD std_handle);
BOOL WriteConsoleW(HANDLE console_output, const void *buffer, DWORD chars_to_write,
                   LPDWORD chars_written, LPVOID reserved);
UINT GetConsoleOutputCP();
UINT GetOEMCP();
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide_text, int wide_count,
                        LPSTR multi_byte_text, int multi_byte_size, LPCSTR default_char,
                        BOOL *used_default_char);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes_to_write, LPDWORD bytes_written,
               void *overlapped);

// Thread state, time and ids.
DWORD GetLastError();
void SetLastError(DWORD error);
DWORD GetTickCount();
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();

// The process heap.
HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID memory, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID memory);

} // extern "C"

#endif

// Beyond the Windows API: services of the command's own, implemented by
// each build (platform/windows/, platform/linux/). C linkage, so that the
// test double can wrap them like the others.
extern "C" {

// The IMAGE_FILE_MACHINE_* value in the header of the image `file`: on
// Windows its PE header, on Linux its ELF header. 0 when the file cannot be
// read or holds no image of a known machine.
WORD image_header_machine(LPCWSTR file);

// The IMAGE_SUBSYSTEM_* value in the header of the image `file`: on
// Windows its PE header (2 graphical, 3 console); 0 when the file cannot
// be read or its header names none, as an ELF header never does.
WORD image_header_subsystem(LPCWSTR file);

// The command's own command line from where its argument `index` begins
// to its end, as the user wrote it: on Windows the text of
// GetCommandLineW that the entry split into wmain's arguments, so that a
// program reads after its own name what it would read if the user had
// started it directly. Empty when `index` is the argument count. Null
// where the arguments come from no such text: the Linux kernel hands the
// command its argv.
LPCWSTR typed_arguments(int index);

// Whether this system's shell hands a batch file (.bat, .cmd) to the
// command interpreter, which reads its parameters by rules of its own:
// Windows does; the Linux shell opens one as a document like any other.
BOOL interpreter_runs_batch_files();

// What a launch of `file` that failed with `error` was about, for the
// reason the command prints. `file` is the file the reason names: the one
// launched, unless another was missing or could not run in its place (on
// Linux a script's interpreter, the shell that stands in for cmd.exe, the
// opener of documents). `note`, when not null, tells the trace where that
// file was looked for or what the failure came to. Windows tells nothing
// beyond the error: there it is always `file` and no note.
struct LaunchFailureCause {
    LPCWSTR file;
    LPCWSTR note;
};
LaunchFailureCause launch_failure_cause(DWORD error, LPCWSTR file);

} // extern "C"
