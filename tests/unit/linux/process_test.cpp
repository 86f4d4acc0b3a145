// The Linux backend's processes, attribute lists, jobs and waits, called
// directly.
#include "platform/linux/process/processes.h"
#include "platform/linux/text/utf.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

#include <array>
#include <filesystem>
#include <vector>

namespace {

// The path is first rewritten in its Windows form as bytes, then widened to the UTF-16 that the W
// functions take.
std::u16string windows_path(const std::string &path) {
    return utf16_from_bytes(windows_form(path));
}

// The start of an ELF header: identification, e_type and e_machine.
std::string elf_header(char word_size, unsigned type, unsigned machine) {
    // The literal is split because E is a hex digit: written as one, the escape would swallow it.
    // After the magic come the word size (1 for 32 bits, 2 for 64), little-endian order and
    // version 1, and zeros fill the identification up to 16 bytes.
    std::string header = std::string("\x7f"
                                     "ELF") +
                         word_size + "\x01\x01";
    header.resize(16, '\0');
    // Two 16-bit fields, low byte first. The type's high byte is fixed at zero, so type must stay
    // below 256; machine may use both bytes, and 183 becomes B7 00.
    header += {static_cast<char>(type), '\0', static_cast<char>(machine & 0xFF),
               static_cast<char>(machine >> 8)};
    // 16 + 4 + 44 bytes make 64, the full size of a 64-bit ELF header. The fields after e_machine
    // are all zero, so a row can only be judged by its first 20 bytes.
    return header + std::string(44, '\0');
}

// One file to write and what GetBinaryTypeW must say of it.
struct BinaryCase {
    const char *name;
    std::string content; // empty: the probe itself
    unsigned mode;
    BOOL expected;
    // Read according to expected: the binary type when it is TRUE, the last error when it is
    // FALSE.
    DWORD binary_type_or_error;
};

// The ELF rows vary word size, type and machine in turn. Types 2 (executable) and 3
// (position-independent) count as images, type 1 (object file) does not. Word size and machine
// must also agree: machine 62 is accepted with 64 bits and refused with 32. The truncated row ends
// after 6 bytes, before its type and machine.
const BinaryCase BINARY_CASES[] = {
    {"probe", "", 0755, TRUE, SCS_64BIT_BINARY},
    // an image that may not be run is still one: starting it is refused
    {"probe-not-executable", "", 0644, TRUE, SCS_64BIT_BINARY},
    {"x86-64", elf_header(2, 2, 62), 0755, TRUE, SCS_64BIT_BINARY},
    {"x86-64-pie", elf_header(2, 3, 62), 0755, TRUE, SCS_64BIT_BINARY},
    {"i386", elf_header(1, 2, 3), 0755, TRUE, SCS_32BIT_BINARY},
    {"aarch64", elf_header(2, 2, 183), 0755, FALSE, ERROR_BAD_EXE_FORMAT},
    {"x86-64-object", elf_header(2, 1, 62), 0755, FALSE, ERROR_BAD_EXE_FORMAT},
    {"x86-64-as-32-bit", elf_header(1, 2, 62), 0755, FALSE, ERROR_BAD_EXE_FORMAT},
    {"truncated",
     "\x7f"
     "ELF\x02\x01",
     0755, FALSE, ERROR_BAD_EXE_FORMAT},
    {"script", "#!/bin/sh\nexit 0\n", 0755, FALSE, ERROR_BAD_EXE_FORMAT},
    {"doc.txt", "text\n", 0644, FALSE, ERROR_BAD_EXE_FORMAT},
};

// Each row becomes a file of its own in a temporary directory, which is also used at the end as a
// path that is no image.
TEST(GetBinaryType, RecognisesTheImagesOfThisMachine) {
    std::string root = make_temp_dir();
    for (const BinaryCase &c : BINARY_CASES) {
        std::string path = root + "/" + c.name;
        if (c.content.empty()) {
            // The copy takes over the probe's own permissions, so the row's mode has to be set
            // afterwards.
            std::filesystem::copy_file(PROBE_BINARY, path);
            chmod(path.c_str(), c.mode);
        } else {
            write_file(path, c.content, c.mode);
        }
        // No row expects 99, so a success that leaves the type unwritten is noticed; clearing the
        // last error does the same for a failure that sets none.
        DWORD binary_type = 99;
        SetLastError(0);
        EXPECT_EQ(GetBinaryTypeW(windows_path(path).c_str(), &binary_type), c.expected) << c.name;
        EXPECT_EQ(c.expected ? binary_type : GetLastError(), c.binary_type_or_error) << c.name;
    }
    DWORD binary_type = 0;
    // A directory is refused as well; only the missing file after it has its error code checked.
    EXPECT_FALSE(GetBinaryTypeW(windows_path(root).c_str(), &binary_type));
    EXPECT_FALSE(GetBinaryTypeW(windows_path(root + "/missing").c_str(), &binary_type));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    std::filesystem::remove_all(root);
}

// Follows one list from the size query to the lookup of its single entry, with refused updates
// before and after the one that is stored.
TEST(AttributeList, HoldsOneMachineEntry) {
    SIZE_T size = 0;
    // The size query: it is meant to fail, and reports through size how many bytes a list for one
    // entry needs.
    EXPECT_FALSE(InitializeProcThreadAttributeList(nullptr, 1, 0, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    alignas(8) unsigned char buffer[1024];
    auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer);
    ASSERT_LE(size, sizeof buffer);
    size = sizeof buffer;
    ASSERT_TRUE(InitializeProcThreadAttributeList(list, 1, 0, &size));
    WORD machine = IMAGE_FILE_MACHINE_ARM64;
    // An attribute that the layer does not support is refused by its key, although the value and
    // its size would suit a machine type.
    EXPECT_FALSE(UpdateProcThreadAttribute(list, 0, 0x20000, &machine, 2, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_MACHINE_TYPE, &machine, 4,
                                           nullptr, nullptr));
    // Succeeds only with the exact size of a WORD, 2 bytes; the 4 tried just before is refused.
    ASSERT_TRUE(UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_MACHINE_TYPE, &machine, 2,
                                          nullptr, nullptr));
    // The attribute is already in the list, and a second one is refused instead of replacing the
    // first.
    EXPECT_FALSE(UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_MACHINE_TYPE, &machine, 2,
                                           nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(list->count, 1U);
    const ProcThreadAttribute *entry = find_attribute(list, PROC_THREAD_ATTRIBUTE_MACHINE_TYPE);
    ASSERT_NE(entry, nullptr);
    // The entry's value is read as a WORD through an untyped pointer, so the reader must know the
    // type that goes with the key.
    EXPECT_EQ(*static_cast<WORD *>(entry->value), IMAGE_FILE_MACHINE_ARM64);
}

// Starts `command_line` with the shell named by its application name.
struct Started {
    BOOL result;
    // Taken right after CreateProcessW, before another call can change it; it matters when result
    // is FALSE.
    DWORD error;
    // After a successful start the caller owns both handles in here, process and thread, and must
    // close them.
    PROCESS_INFORMATION process;
};

// The command line is taken by value because CreateProcessW wants a buffer it may write to.
// Handles are not inherited, so a test that hands some on calls CreateProcessW itself.
Started start(const char16_t *application, std::u16string command_line, DWORD flags = 0,
              const char16_t *directory = nullptr, STARTUPINFOEXW *extended = nullptr) {
    STARTUPINFOEXW startup{};
    // The size of the plain record, although the variable is the extended one: without a record
    // from the caller, EXTENDED_STARTUPINFO_PRESENT must therefore be refused.
    startup.StartupInfo.cb = sizeof(STARTUPINFOW);
    // A caller's record is used as it is, so the caller has to set its cb and attribute list.
    STARTUPINFOW *info = extended != nullptr ? &extended->StartupInfo : &startup.StartupInfo;
    Started started{};
    SetLastError(0);
    started.result = CreateProcessW(application, command_line.data(), nullptr, nullptr, FALSE,
                                    flags, nullptr, directory, info, &started.process);
    started.error = GetLastError();
    return started;
}

// A start that must fail: what is passed to start() and the last error expected.
struct StartFailureCase {
    const char16_t *application;
    DWORD flags;
    const char16_t *directory;
    DWORD error;
};

// The neighbouring rows differ in one point each. Missing folders before the program still give
// "file not found", while a file used as a folder (sh\x) gives "path not found". For the working
// directory, missing and not a directory are the same error.
const StartFailureCase START_FAILURES[] = {
    {u"Z:\\no\\such\\program", 0, nullptr, ERROR_FILE_NOT_FOUND},
    {u"Z:\\bin\\sh\\x", 0, nullptr, ERROR_PATH_NOT_FOUND},
    {u"C:\\Windows\\notepad.exe", 0, nullptr, ERROR_PATH_NOT_FOUND},
    {u"Z:\\bin\\sh", 0, u"Z:\\no\\such\\directory", ERROR_DIRECTORY},
    {u"Z:\\bin\\sh", 0, u"Z:\\bin\\sh", ERROR_DIRECTORY},
    {u"Z:\\bin\\sh", IDLE_PRIORITY_CLASS | HIGH_PRIORITY_CLASS, nullptr, ERROR_INVALID_PARAMETER},
    {u"Z:\\tmp", 0, nullptr, ERROR_ACCESS_DENIED},
    {u"Z:\\bin\\sh", EXTENDED_STARTUPINFO_PRESENT, nullptr, ERROR_INVALID_PARAMETER},
};

TEST(CreateProcess, ReportsWindowsErrors) {
    for (const StartFailureCase &c : START_FAILURES) {
        // The command line plays no part in these failures, so a placeholder does for all rows.
        Started started = start(c.application, u"x", c.flags, c.directory);
        EXPECT_FALSE(started.result);
        EXPECT_EQ(started.error, c.error) << utf8_of(c.application);
    }
}

// The probe would start without the attribute; asking for ARM64 must stop it with an error of its
// own, not a general one.
TEST(CreateProcess, RefusesAForcedMachineThatTheImageIsNotFor) {
    alignas(8) unsigned char buffer[1024];
    auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer);
    SIZE_T size = sizeof buffer;
    InitializeProcThreadAttributeList(list, 1, 0, &size);
    WORD machine = IMAGE_FILE_MACHINE_ARM64;
    UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_MACHINE_TYPE, &machine, 2, nullptr,
                              nullptr);
    STARTUPINFOEXW startup{};
    // The extended size and the extended flag belong together: the list is only looked for when
    // both are given.
    startup.StartupInfo.cb = sizeof(STARTUPINFOEXW);
    startup.lpAttributeList = list;
    Started started = start(windows_path(PROBE_BINARY).c_str(), u"probe",
                            EXTENDED_STARTUPINFO_PRESENT, nullptr, &startup);
    EXPECT_FALSE(started.result);
    // The image runs here as its own machine: the forced one is the cause.
    EXPECT_EQ(started.error, ERROR_IMAGE_MACHINE_TYPE_MISMATCH);
}

// The child always gets this process's standard streams: a startup record
// may name them in their places and a handle list may name them; anything
// else is a handle this layer cannot hand on.
TEST(CreateProcess, HandsOnTheStandardStreamsAlone) {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE),
                 err = GetStdHandle(STD_ERROR_HANDLE);
    // One way of naming handles to the child, by slots, by list or by both, and the result.
    struct Case {
        std::array<HANDLE, 3> slots; // all null: no STARTF_USESTDHANDLES
        std::vector<HANDLE> listed;  // empty: no handle list
        DWORD error;                 // ERROR_SUCCESS: started
    };
    // Position counts in the slots but not in the list: the output handle in the error slot is
    // refused, while a list of input and error alone is accepted. INVALID_HANDLE_VALUE stands for
    // a handle that is no standard stream.
    const Case cases[] = {
        {{in, out, err}, {in, out, err}, ERROR_SUCCESS},
        {{in, out, out}, {}, ERROR_NOT_SUPPORTED},
        {{}, {in, err}, ERROR_SUCCESS},
        {{}, {in, INVALID_HANDLE_VALUE}, ERROR_NOT_SUPPORTED},
    };
    for (const Case &c : cases) {
        alignas(8) unsigned char buffer[1024];
        auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer);
        SIZE_T size = sizeof buffer;
        ASSERT_TRUE(InitializeProcThreadAttributeList(list, 1, 0, &size));
        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof(STARTUPINFOEXW);
        DWORD flags = 0;
        if (!c.listed.empty()) {
            // The size is given in bytes, so two handles are 2 * sizeof(HANDLE). The list is given
            // the address of the row's own vector, which outlives the call below.
            ASSERT_TRUE(UpdateProcThreadAttribute(
                list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, const_cast<HANDLE *>(c.listed.data()),
                c.listed.size() * sizeof(HANDLE), nullptr, nullptr));
            startup.lpAttributeList = list;
            flags = EXTENDED_STARTUPINFO_PRESENT;
        }
        // Rows set all three slots or none, so testing the first is enough.
        if (c.slots[0] != nullptr) {
            startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
            startup.StartupInfo.hStdInput = c.slots[0];
            startup.StartupInfo.hStdOutput = c.slots[1];
            startup.StartupInfo.hStdError = c.slots[2];
        }
        std::u16string command_line = u"probe";
        PROCESS_INFORMATION process{};
        // Inheritance is TRUE here, unlike in start(), since the handles are meant to reach the
        // child.
        BOOL started =
            CreateProcessW(windows_path(PROBE_BINARY).c_str(), command_line.data(), nullptr,
                           nullptr, TRUE, flags, nullptr, nullptr, &startup.StartupInfo, &process);
        std::string name = "case " + std::to_string(&c - cases);
        EXPECT_EQ(started != FALSE, c.error == ERROR_SUCCESS) << name;
        if (started) {
            // The child shares this process's standard streams, so it is waited for before the
            // next row starts.
            WaitForSingleObject(process.hProcess, INFINITE);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        } else {
            EXPECT_EQ(GetLastError(), c.error) << name;
        }
    }
}

struct WaitCase {
    const char16_t *script;
    DWORD exit_code;
};

// Exit codes from 0 up to 255, the largest that Linux keeps, then two shells that signal
// themselves: TERM is 15 and gives 143, KILL is 9 and gives 137.
const WaitCase WAIT_CASES[] = {
    {u"exit 0", 0},
    {u"exit 3", 3},
    {u"exit 255", 255},
    {u"kill -TERM $$", 128 + 15},
    {u"kill -KILL $$", 128 + 9},
};

TEST(WaitForSingleObject, WaitsForTheChildAndGivesItsExitCode) {
    for (const WaitCase &c : WAIT_CASES) {
        // Builds, for example, sh -c "exit 3"; without the quotes the script would be split at its
        // space.
        Started started = start(u"Z:\\bin\\sh", u"sh -c \"" + std::u16string(c.script) + u"\"");
        ASSERT_TRUE(started.result) << started.error;
        HANDLE process = started.process.hProcess;
        EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
        DWORD exit_code = 0;
        EXPECT_TRUE(GetExitCodeProcess(process, &exit_code));
        EXPECT_EQ(exit_code, c.exit_code) << utf8_of(c.script);
        // The end of a process can be waited for again and again: the handle stays signalled after
        // the first wait and the reading of the code.
        EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
        CloseHandle(process);
        CloseHandle(started.process.hThread);
    }
}

// Before the end, the exit code reads STILL_ACTIVE and short waits time out; afterwards the same
// handle gives the real code. The 200 ms sleep must stay well above the 20 ms wait.
TEST(WaitForSingleObject, TimesOutWhileTheChildRuns) {
    Started started = start(u"Z:\\bin\\sh", u"sh -c \"sleep 0.2; exit 4\"");
    ASSERT_TRUE(started.result) << started.error;
    HANDLE process = started.process.hProcess;
    DWORD exit_code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &exit_code));
    EXPECT_EQ(exit_code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(process, 20), WAIT_TIMEOUT);
    // An upper bound, not a delay: the wait returns when the child ends, after about 200 ms.
    EXPECT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(process, &exit_code));
    EXPECT_EQ(exit_code, 4U);
    CloseHandle(process);
    CloseHandle(started.process.hThread);
}

// No message ever arrives here: the wait for one process is that of
// WaitForSingleObject, and the queue is always empty.
TEST(MsgWaitForMultipleObjects, WaitsForOneProcessAsNoMessageComes) {
    Started started = start(u"Z:\\bin\\sh", u"sh -c \"sleep 0.2; exit 5\"");
    ASSERT_TRUE(started.result) << started.error;
    HANDLE process = started.process.hProcess;
    MSG message{};
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    // A zero timeout only polls, and the child is still asleep; the endless wait after it returns
    // when the child ends.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &process, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    DWORD exit_code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &exit_code));
    EXPECT_EQ(exit_code, 5U);
    // Only one handle is supported. The count alone causes the failure, as the process in both
    // places has already ended.
    HANDLE two[] = {process, process};
    EXPECT_EQ(MsgWaitForMultipleObjects(2, two, FALSE, INFINITE, QS_ALLINPUT), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(process);
    CloseHandle(started.process.hThread);
}

// The state letter of the process whose stat line is `stat`.
char state_in(const std::string &stat) {
    // The name stands in parentheses and may hold some itself, so the last one is searched for.
    std::size_t close = stat.rfind(')');
    // In "42 (sh) S 7" the parenthesis is at 6 and the state at 8. Text too short for that, such
    // as an empty one, gives '?'.
    return close != std::string::npos && stat.size() > close + 2 ? stat[close + 2] : '?';
}

// Reads /proc anew on each call, so it can be polled for a change of state.
char state_of(pid_t pid) {
    return state_in(read_file("/proc/" + std::to_string(pid) + "/stat"));
}

// The pid of this process's living child named `name`, or -1: the watchers
// of earlier jobs may wait unreaped.
pid_t child_named(const std::string &name) {
    // Entries of /proc that are no processes have no such stat line and drop out at the test for
    // the parenthesis.
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        std::string stat = read_file(entry.path().string() + "/stat");
        std::size_t open = stat.find('(');
        std::size_t close = stat.rfind(')');
        // In "42 (sh) S 7" the parentheses are at 3 and 6, so the name is the 2 characters from 4
        // on. A dead process not yet reaped, state Z, is passed over even if the name fits.
        if (close == std::string::npos || stat.substr(open + 1, close - open - 1) != name ||
            state_in(stat) == 'Z') {
            continue;
        }
        // After the name: the state, then the parent's pid.
        if (std::stol(stat.substr(close + 4)) == getpid()) {
            // The line begins with the pid, and the conversion stops at the space after it: 42 in
            // the example, whose parent, read from close + 4, is 7.
            return static_cast<pid_t>(std::stol(stat));
        }
    }
    return -1;
}

// A process assigned just before the job closes is killed too, although
// the watcher only finds it in its channel once the close is known: the
// watcher is stopped while the assignment and the close happen.
TEST(AssignProcessToJobObject, AProcessStillOnTheWayIsKilledWhenTheJobCloses) {
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    ASSERT_NE(job, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // With this limit, closing the job must kill the processes in it.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ASSERT_TRUE(
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits));
    pid_t watcher = child_named("kill-on-close");
    // Must stop the test on -1: passed to kill below, that would signal every process this one may
    // signal.
    ASSERT_GT(watcher, 0);
    // Sleeps far longer than the steps below take, so an early end is the job's doing.
    Started started = start(u"Z:\\bin\\sleep", u"sleep 20");
    ASSERT_TRUE(started.result) << started.error;
    HANDLE process = started.process.hProcess;
    kill(watcher, SIGSTOP);
    // A stop signal takes effect some time after it is sent. Going on before state T shows could
    // let the watcher see the assignment before the close.
    ASSERT_TRUE(becomes_true([&] { return state_of(watcher) == 'T'; }));
    EXPECT_TRUE(AssignProcessToJobObject(job, process));
    CloseHandle(job);
    // Only now can the watcher run again, with both the assignment and the closed job waiting for
    // it.
    kill(watcher, SIGCONT);
    // Seen without the handle, whose wait would end the process itself once
    // the job is gone.
    auto pid = static_cast<pid_t>(started.process.dwProcessId);
    // A killed child stays in state Z until its parent reaps it, so the pid still belongs to this
    // child while it is polled.
    EXPECT_TRUE(becomes_true([&] { return state_of(pid) == 'Z'; }));
    // Ends the child if the job did not, so that a failed check leaves no sleeper behind.
    TerminateProcess(process, 1);
    CloseHandle(process);
    CloseHandle(started.process.hThread);
}

TEST(WaitForSingleObject, NeedsAProcessHandle) {
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    DWORD exit_code = 0;
    struct Call {
        const char *name;
        bool failed;
    };
    // All five calls are made while the array is filled, top to bottom; the endless timeouts show
    // that a bad handle fails at once instead of blocking.
    const Call calls[] = {
        {"wait on null", WaitForSingleObject(nullptr, INFINITE) == WAIT_FAILED},
        {"wait on a job", WaitForSingleObject(job, INFINITE) == WAIT_FAILED},
        {"exit code of null", GetExitCodeProcess(nullptr, &exit_code) == FALSE},
        {"assign null", AssignProcessToJobObject(job, nullptr) == FALSE},
        {"assign to null", AssignProcessToJobObject(nullptr, job) == FALSE},
    };
    for (const Call &call : calls) {
        EXPECT_TRUE(call.failed) << call.name;
    }
    // Checks the code of the final row alone, the last call to set it.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(job);
}

} // namespace
