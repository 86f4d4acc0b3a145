// The driver on Windows: the command and the probe are started with
// CreateProcessW, their output read from pipes. The suite's executable sits
// in tests\windows of the build folder, beside the probe; tovik.exe is two
// folders up, as the build and the workflow's artifact lay them out.
#include "tests/support/driver.h"
#include "tests/support/lossless_text.h"
#include "tests/support/windows_support.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>

namespace {

// The folder of the running executable.
std::wstring own_folder() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring full_path(const std::wstring &path) {
    std::wstring full(32768, L'\0');
    full.resize(
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return full;
}

// The environment block of a run: the suite's own unless cleared, with the
// options' changes; names compare without regard to case, and the block is
// sorted so, as CreateProcessW asks.
std::wstring environment_block(const RunOptions &options) {
    std::map<std::wstring, std::wstring, NameOrder> variables;
    if (!options.clear_env) {
        variables = current_environment();
    }
    for (const std::string &name : options.unset_env) {
        variables.erase(wide(name));
    }
    for (const auto &[name, value] : options.set_env) {
        variables[wide(name)] = wide(value);
    }
    std::wstring block;
    for (const auto &[name, value] : variables) {
        block += name + L"=" + value;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

// The command line of tovik with `arguments`, each quoted by the rules
// that split it back.
std::wstring tovik_command_line(const std::vector<std::string> &arguments) {
    std::wstring line = quoted_argument(tovik_file());
    for (const std::string &argument : arguments) {
        line += L" " + quoted_argument(wide(argument));
    }
    return line;
}

HANDLE null_device(DWORD access) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                       OPEN_EXISTING, 0, nullptr);
}

// A pipe whose end `inherited` (0 read, 1 write) the child gets.
void make_pipe(HANDLE ends[2], int inherited) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(&ends[0], &ends[1], &inheritable, 0)) {
        throw std::runtime_error("CreatePipe failed");
    }
    SetHandleInformation(ends[1 - inherited], HANDLE_FLAG_INHERIT, 0);
}

// Starts tovik with the command line `line` and the given standard
// handles; the child's handles, or a thrown error.
PROCESS_INFORMATION start(std::wstring line, const RunOptions &options, HANDLE input, HANDLE output,
                          HANDLE error) {
    std::wstring block = environment_block(options);
    std::wstring folder = wide(options.cwd);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    DWORD flags = CREATE_UNICODE_ENVIRONMENT;
    if (options.own_console) {
        flags |= CREATE_NEW_CONSOLE;
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
    }
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(tovik_file().c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                        block.data(), folder.empty() ? nullptr : folder.c_str(), &startup,
                        &process)) {
        throw std::runtime_error("cannot start tovik.exe: error " + std::to_string(GetLastError()));
    }
    CloseHandle(process.hThread);
    return process;
}

// Reads what the pipe holds now, without waiting; false once it is closed.
bool read_available(HANDLE pipe, std::string &into) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
        return false;
    }
    while (available > 0) {
        char buffer[65536];
        DWORD count = 0;
        DWORD wanted = std::min<DWORD>(available, sizeof buffer);
        if (!ReadFile(pipe, buffer, wanted, &count, nullptr) || count == 0) {
            return false;
        }
        into.append(buffer, count);
        available -= count;
    }
    return true;
}

} // namespace

std::wstring tovik_file() {
    return full_path(own_folder() + L"\\..\\..\\tovik.exe");
}

std::size_t command_line_units() {
    return 32767;
}

RunResult run_tovik(const std::vector<std::string> &arguments, const RunOptions &options) {
    return run_tovik_line(tovik_command_line(arguments), options);
}

RunResult run_tovik_typed(const std::wstring &typed, const RunOptions &options) {
    return run_tovik_line(quoted_argument(tovik_file()) + L" " + typed, options);
}

RunResult run_tovik_line(const std::wstring &line, const RunOptions &options) {
    HANDLE out[2], err[2], in[2] = {nullptr, nullptr};
    make_pipe(out, 1);
    make_pipe(err, 1);
    if (options.input) {
        make_pipe(in, 0);
    }
    HANDLE input = options.input ? in[0] : null_device(GENERIC_READ);
    PROCESS_INFORMATION process =
        start(line, options, input, out[1], options.one_stream ? out[1] : err[1]);
    CloseHandle(input);
    CloseHandle(out[1]);
    CloseHandle(err[1]);
    if (options.input) {
        DWORD written = 0;
        WriteFile(in[1], options.input->data(), static_cast<DWORD>(options.input->size()), &written,
                  nullptr);
        CloseHandle(in[1]);
    }
    // What a child left running may keep the pipes open: the run ends when
    // the command has ended and its pipes hold nothing more.
    RunResult result{-1, {}, {}};
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(options.timeout_ms);
    for (;;) {
        bool ended = WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0;
        read_available(out[0], result.out);
        read_available(err[0], result.err);
        if (ended) {
            break;
        }
        if (GetTickCount64() > deadline) {
            TerminateProcess(process.hProcess, KILLED_EXIT_CODE);
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.exit_code = static_cast<int>(code);
    CloseHandle(process.hProcess);
    CloseHandle(out[0]);
    CloseHandle(err[0]);
    return result;
}

BackgroundRun start_tovik(const std::vector<std::string> &arguments, const RunOptions &options) {
    HANDLE input = null_device(GENERIC_READ);
    HANDLE output = null_device(GENERIC_WRITE);
    PROCESS_INFORMATION process =
        start(tovik_command_line(arguments), options, input, output, output);
    CloseHandle(input);
    CloseHandle(output);
    return {static_cast<long>(process.dwProcessId),
            reinterpret_cast<std::intptr_t>(process.hProcess)};
}

void kill_run(const BackgroundRun &run) {
    TerminateProcess(reinterpret_cast<HANDLE>(run.handle), KILLED_EXIT_CODE);
}

int finish_run(const BackgroundRun &run) {
    auto process = reinterpret_cast<HANDLE>(run.handle);
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return static_cast<int>(code);
}

// A process that cannot be opened any more is gone.
bool process_ended(long pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        return true;
    }
    bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

void end_process(long pid) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (process != nullptr) {
        TerminateProcess(process, KILLED_EXIT_CODE);
        CloseHandle(process);
    }
}

// Below the user's temporary folder, by its long name, so that the paths a
// child reports compare equal to the ones the test made.
std::string make_temp_dir() {
    static std::atomic<unsigned> made{0};
    std::wstring base(MAX_PATH + 1, L'\0');
    base.resize(GetTempPathW(static_cast<DWORD>(base.size()), base.data()));
    std::wstring longer(32768, L'\0');
    longer.resize(GetLongPathNameW(base.c_str(), longer.data(), static_cast<DWORD>(longer.size())));
    for (;;) {
        std::wstring folder = longer + L"tovik-test-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(made++) + L"-" +
                              std::to_wstring(GetTickCount64());
        if (CreateDirectoryW(folder.c_str(), nullptr)) {
            return narrow(folder);
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            throw std::runtime_error("CreateDirectoryW failed");
        }
    }
}

bool job_holds(const ProbeReport &report) {
    return report.in_job;
}

std::string probe_file() {
    return narrow(own_folder() + L"\\probe.exe");
}

std::string target_form(const std::string &path) {
    return path;
}

std::string program_file(const std::string &name) {
    return name + ".exe";
}

std::string path_in(const std::string &folder, const std::string &name) {
    return folder + "\\" + name;
}

std::string path_list(const std::vector<std::string> &folders) {
    std::string list;
    for (const std::string &folder : folders) {
        list += (list.empty() ? "" : ";") + folder;
    }
    return list;
}

// The system's text in the user's language, with the file as its insert,
// as the command asks FormatMessageW for it.
std::string system_reason(std::uint32_t error, const std::string &file) {
    std::wstring insert = wide(file);
    DWORD_PTR inserts[99];
    std::fill(std::begin(inserts), std::end(inserts), reinterpret_cast<DWORD_PTR>(L""));
    inserts[0] = reinterpret_cast<DWORD_PTR>(insert.c_str());
    LPWSTR text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY |
                                      FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                  nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0,
                                  reinterpret_cast<va_list *>(inserts));
    std::string reason = length == 0 ? "" : narrow(std::wstring(text, length));
    LocalFree(text);
    return reason;
}

// The command takes the table of the thread's user-interface language,
// which a new process has from the user's display language.
bool messages_in_english_us() {
    return GetUserDefaultUILanguage() == MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}
