// The driver of the end-to-end suite that both builds run: it starts the
// built command with arguments, an environment and a working folder, reads
// its exit code and output, and reads what the probe reports. Linux
// implements it in tests/support/run.cpp, Windows in
// tests/support/run_windows.cpp. Texts are UTF-8 on both.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct RunResult {
    int exit_code; // on Linux 128 + N when the process ended by signal N
    std::string out;
    std::string err;
};

struct RunOptions {
    std::map<std::string, std::string> set_env;
    std::vector<std::string> unset_env;
    std::string cwd;                  // empty: the test's own
    bool clear_env = false;           // start from an empty environment
    bool one_stream = false;          // standard error goes where the output goes
    bool own_console = false;         // Windows: the command gets a new, hidden console
    std::optional<std::string> input; // standard input; the null device when absent
    int timeout_ms = 30000;           // the process is killed after this
};

// The most units a command line may hold: 32767 on Windows; on Linux only
// the memory bounds it.
std::size_t command_line_units();

// Runs the built tovik with `arguments`.
RunResult run_tovik(const std::vector<std::string> &arguments, const RunOptions &options = {});

// A run of the command that goes on while the test acts on it; its output
// goes to the null device, so that nothing it leaves running holds a pipe
// of the test.
struct BackgroundRun {
    long pid = 0;
    std::intptr_t handle = 0; // Windows: the process handle
};

BackgroundRun start_tovik(const std::vector<std::string> &arguments, const RunOptions &options);

// Ends the command at once, as SIGKILL or TerminateProcess does; its exit
// code is then KILLED_EXIT_CODE, 128 + SIGKILL on both.
void kill_run(const BackgroundRun &run);
constexpr int KILLED_EXIT_CODE = 137;

// Waits for the command to end; its exit code.
int finish_run(const BackgroundRun &run);

// Whether the process `pid` has ended.
bool process_ended(long pid);

// Whether `pid` ends within `timeout_ms`.
bool ends_within(long pid, int timeout_ms);

// Whether `condition` holds within `timeout_ms`.
bool becomes_true(const std::function<bool()> &condition, int timeout_ms = 5000);

// Ends a process that a test left running, by its id.
void end_process(long pid);

// A new empty folder below the system's temporary folder, with its links
// resolved (on Linux: TMPDIR when every user may pass through each folder
// on its way, else /tmp, as some runs hand their files to another user).
// Tests take it through a ScratchFolder, which removes it.
std::string make_temp_dir();

// A test's scratch folder (made by make_temp_dir), removed with all it holds
// when its scope ends, a failed assertion's early return included, so that
// the temporary folder is left as the test found it.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    // The moved-from folder owns nothing.
    ScratchFolder(ScratchFolder &&other) noexcept;
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    ScratchFolder &operator=(ScratchFolder &&) = delete;

    // UTF-8, as every path of the driver.
    const std::string &path() const {
        return path_;
    }

  private:
    std::string path_;
};

void write_file(const std::string &path, const std::string &content, unsigned mode = 0644);
std::string read_file(const std::string &path);
bool file_exists(const std::string &path);

// Waits until `path` exists; false after `timeout_ms`.
bool wait_for_file(const std::string &path, int timeout_ms = 10000);

// What the probe wrote into its report file. The probe reads PROBE_REPORT
// (where the report goes), PROBE_EXIT (its exit code), PROBE_SLEEP_MS and
// PROBE_GRANDCHILD (a file that gets the id of a child it leaves running).
struct ProbeReport {
    std::vector<std::string> args; // args[0] is the probe's own
    std::string command_line;      // Windows: the line as received
    std::string cwd;
    long pid = 0;
    long ppid = 0;
    std::string priority; // "low", "belownormal", "normal", "abovenormal", "high", "realtime"
    bool in_job = false;  // Windows: the probe is in a job
    std::vector<std::string> env;
    // Windows only.
    std::vector<int> console;    // the processes attached to the probe's console
    unsigned native_machine = 0; // the system's own machine (IMAGE_FILE_MACHINE_*)
    // Linux only.
    std::string name; // the process's name, as ps shows it
    long sid = 0;
    long pgid = 0;
    int nice = 0;
    std::vector<int> fds;
};

ProbeReport read_probe_report(const std::string &path);

// The id of the probe's grandchild, written into `path`; complete once the
// probe's report exists, since the probe writes it first.
long grandchild_pid(const std::string &path);

// The value of `name` in the report's environment, if set.
std::optional<std::string> probe_env(const ProbeReport &report, const std::string &name);

// Whether the job of the command that waits for the probe holds it; asked
// while the probe runs.
bool job_holds(const ProbeReport &report);

// The probe's file.
std::string probe_file();

// An absolute path in the form that the command takes as a target: on Linux
// its Z:\ form, since a name that begins with '/' is an option.
std::string target_form(const std::string &path);

// The probe, named as the command takes it; inline, so that it is ready
// before any table of cases that names it.
inline const std::string PROBE = target_form(probe_file());

// `name` as the file of a program: with ".exe" on Windows.
std::string program_file(const std::string &name);

// `name` in `folder`, joined by the system's separator.
std::string path_in(const std::string &folder, const std::string &name);

// The folders as one PATH value.
std::string path_list(const std::vector<std::string> &folders);

// The system's reason for `error` that the command prints after ": ", with
// `file` as its insert, in English.
std::string system_reason(std::uint32_t error, const std::string &file);

// Whether the command's messages come in English (United States) here: on
// Linux by the locale the cases set; on Windows by the user's display
// language alone, which a hosted runner has as English (United States).
bool messages_in_english_us();

// The command's first words for a failed launch, in English.
extern const std::string LAUNCH_FAILED;

// Standard error without the thread-id field of each record header.
std::string without_thread_ids(const std::string &err);

// The UTF-8 bytes of a wide (UTF-16) literal, for expected outputs.
std::string utf8_of(const std::u16string &text);
