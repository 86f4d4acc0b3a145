// The probe on Windows: reports what it received, then behaves as its
// environment asks. It reads the variables of the Linux probe that mean
// something here, and two of its own:
//
// PROBE_REPORT=path       where the report goes (written whole, then renamed)
// PROBE_GRANDCHILD=path   start a child that sleeps; its id goes to path
// PROBE_SLEEP_MS=n        sleep before exiting
// PROBE_EXIT=n            exit code (default 0)
// PROBE_CTRL=path         on Ctrl+C write "c" there and exit with 42; on
//                         Ctrl+Break write "break" there and go on
// PROBE_SEND_CTRL=pid:event  only attach to the console of pid and send it
//                         the event (0 Ctrl+C, 1 Ctrl+Break) to all of it
#include "tests/support/windows_support.h"

#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string hex(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

std::wstring variable(const wchar_t *name) {
    std::wstring value(32768, L'\0');
    DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    value.resize(length < value.size() ? length : 0);
    return value;
}

long number_from(const wchar_t *name, long fallback) {
    std::wstring value = variable(name);
    return value.empty() ? fallback : std::wcstol(value.c_str(), nullptr, 10);
}

void write_text(const std::wstring &path, const std::string &text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ExitProcess(99);
    }
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

DWORD parent_id() {
    DWORD own = GetCurrentProcessId();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        parent = entry.th32ProcessID == own ? entry.th32ParentProcessID : parent;
    }
    CloseHandle(snapshot);
    return parent;
}

const char *priority_class() {
    switch (GetPriorityClass(GetCurrentProcess())) {
    case IDLE_PRIORITY_CLASS:
        return "low";
    case BELOW_NORMAL_PRIORITY_CLASS:
        return "belownormal";
    case NORMAL_PRIORITY_CLASS:
        return "normal";
    case ABOVE_NORMAL_PRIORITY_CLASS:
        return "abovenormal";
    case HIGH_PRIORITY_CLASS:
        return "high";
    case REALTIME_PRIORITY_CLASS:
        return "realtime";
    default:
        return "other";
    }
}

// The machine of the system itself, which an emulated process differs from.
unsigned native_machine() {
    using IsWow64Process2Function = BOOL(WINAPI *)(HANDLE, USHORT *, USHORT *);
    auto query = reinterpret_cast<IsWow64Process2Function>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process2")));
    USHORT process = 0, native = 0;
    if (query == nullptr || !query(GetCurrentProcess(), &process, &native)) {
        return IMAGE_FILE_MACHINE_AMD64;
    }
    return native;
}

std::string console_processes() {
    DWORD ids[64];
    DWORD count = GetConsoleProcessList(ids, 64);
    std::string list;
    for (DWORD i = 0; i < count && i < 64; ++i) {
        list += (list.empty() ? "" : ",") + std::to_string(ids[i]);
    }
    return list;
}

void write_report(const std::wstring &path) {
    std::string report;
    int count = 0;
    LPWSTR *arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; i < count; ++i) {
        report += "arg=" + hex(narrow(arguments[i])) + "\n";
    }
    LocalFree(arguments);
    report += "command_line=" + hex(narrow(GetCommandLineW())) + "\n";
    std::wstring cwd(32768, L'\0');
    cwd.resize(GetCurrentDirectoryW(static_cast<DWORD>(cwd.size()), cwd.data()));
    report += "cwd=" + narrow(cwd) + "\n";
    report += "pid=" + std::to_string(GetCurrentProcessId()) + "\n";
    report += "ppid=" + std::to_string(parent_id()) + "\n";
    report += std::string("priority=") + priority_class() + "\n";
    BOOL in_job = FALSE;
    IsProcessInJob(GetCurrentProcess(), nullptr, &in_job);
    report += std::string("job=") + (in_job ? "1" : "0") + "\n";
    report += "console=" + console_processes() + "\n";
    report += "native=" + std::to_string(native_machine()) + "\n";
    for (const auto &[name, value] : current_environment()) {
        report += "env=" + hex(narrow(name + L"=" + value)) + "\n";
    }
    std::wstring partial = path + L".partial";
    write_text(partial, report);
    MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// A copy of the probe that only sleeps: its environment lacks what would
// make it report or start a child of its own.
void start_grandchild(const std::wstring &pid_path) {
    std::wstring block;
    for (const auto &[name, value] : current_environment()) {
        if (name != L"PROBE_REPORT" && name != L"PROBE_GRANDCHILD" && name != L"PROBE_CTRL" &&
            name != L"PROBE_SLEEP_MS") {
            block += name + L"=" + value + L'\0';
        }
    }
    block += std::wstring(L"PROBE_SLEEP_MS=30000") + L'\0';
    std::wstring own(32768, L'\0');
    own.resize(GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size())));
    std::wstring line = quoted_argument(own);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(own.c_str(), line.data(), nullptr, nullptr, FALSE,
                       CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, block.data(), nullptr,
                       &startup, &process)) {
        write_text(pid_path, std::to_string(process.dwProcessId) + "\n");
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

std::wstring ctrl_file;

BOOL WINAPI on_ctrl(DWORD event) {
    if (event == CTRL_C_EVENT) {
        write_text(ctrl_file, "c");
        ExitProcess(42);
    }
    if (event == CTRL_BREAK_EVENT) {
        write_text(ctrl_file, "break");
        return TRUE;
    }
    return FALSE;
}

// The sender shares the console it sends to, so it ignores the event
// itself.
int send_ctrl(const std::wstring &request) {
    std::size_t colon = request.find(L':');
    auto pid = static_cast<DWORD>(std::wcstoul(request.c_str(), nullptr, 10));
    auto event = static_cast<DWORD>(std::wcstoul(request.c_str() + colon + 1, nullptr, 10));
    FreeConsole();
    if (!AttachConsole(pid)) {
        return 2;
    }
    SetConsoleCtrlHandler(nullptr, TRUE);
    return GenerateConsoleCtrlEvent(event, 0) ? 0 : 3;
}

} // namespace

int main() {
    std::wstring request = variable(L"PROBE_SEND_CTRL");
    if (!request.empty()) {
        return send_ctrl(request);
    }
    ctrl_file = variable(L"PROBE_CTRL");
    if (!ctrl_file.empty()) {
        SetConsoleCtrlHandler(on_ctrl, TRUE);
    }
    std::wstring grandchild = variable(L"PROBE_GRANDCHILD");
    if (!grandchild.empty()) {
        start_grandchild(grandchild);
    }
    std::wstring report = variable(L"PROBE_REPORT");
    if (!report.empty()) {
        write_report(report);
    }
    long sleep_ms = number_from(L"PROBE_SLEEP_MS", 0);
    if (sleep_ms > 0) {
        Sleep(static_cast<DWORD>(sleep_ms));
    }
    return static_cast<int>(number_from(L"PROBE_EXIT", 0));
}
