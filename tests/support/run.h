// Running the built command and the probe, for end-to-end tests.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

struct RunResult {
    int exit_code; // 128 + N when the process ended by signal N
    std::string out;
    std::string err;
};

struct RunOptions {
    std::map<std::string, std::string> set_env;
    std::vector<std::string> unset_env;
    std::string cwd;                  // empty: the test's own
    bool clear_env = false;           // start from an empty environment
    std::optional<std::string> input; // standard input; /dev/null when absent
    int timeout_ms = 30000;           // the process is killed after this
};

// The null-terminated vector of `strings` that exec and spawn take; it
// points into `strings`.
std::vector<char *> pointers(std::vector<std::string> &strings);

// Starts `argv` (argv[0] looked up on PATH) with `environment`, in `cwd`
// unless it is empty, its standard input and error on /dev/null, its output
// to `output`, and no descriptor beyond the standard ones: the limits of a
// run count them. 0 when it cannot start.
pid_t start_in_background(std::vector<std::string> argv, char *const *environment,
                          const std::string &output, const std::string &cwd = {});

// Runs `argv` (argv[0] is looked up on PATH when it holds no slash).
RunResult run_command(const std::vector<std::string> &argv, const RunOptions &options = {});

// Runs the built tovik with `arguments`.
RunResult run_tovik(const std::vector<std::string> &arguments, const RunOptions &options = {});

// A new empty directory below the system's temporary directory: TMPDIR
// when every user may pass through each folder on its way, else /tmp, as
// some runs hand their files to another user.
std::string make_temp_dir();

// Whether every user may pass through each folder on the way to `path`,
// `path` included.
bool others_may_reach(const std::string &path);

void write_file(const std::string &path, const std::string &content, unsigned mode = 0644);
std::string read_file(const std::string &path);
bool file_exists(const std::string &path);

// Waits until `path` exists; false after `timeout_ms`.
bool wait_for_file(const std::string &path, int timeout_ms = 10000);

// What the probe wrote into its report file.
struct ProbeReport {
    std::vector<std::string> args; // args[0] is the probe's own argv[0]
    std::string cwd;
    std::string name; // the process's name, as ps shows it
    long pid = 0;
    long ppid = 0;
    long sid = 0;
    long pgid = 0;
    int nice = 0;
    std::vector<int> fds;
    std::vector<std::string> env;
};

ProbeReport read_probe_report(const std::string &path);

// The value of `name` in the report's environment, if set.
std::optional<std::string> probe_env(const ProbeReport &report, const std::string &name);

// The Z:\ form of an absolute Unix path: a target that begins with '/'
// would be read as an option.
std::string windows_form(std::string unix_path);

// The command's first words for a failed launch, in English.
extern const std::string LAUNCH_FAILED;

// Whether `out` is the command's out-of-memory message, in English. The
// command's own allocations report error 14; a service of the platform that
// runs out reports 8, as the Windows services do.
bool is_out_of_memory_message(const std::string &out);

// The UTF-8 bytes of a wide (UTF-16) literal, for expected outputs.
std::string utf8_of(const std::u16string &text);
