// Linux backend, the shell's "open" of documents and URLs: the command is
// linked statically and hands them to its opener, which reports back on a
// pipe whether the open succeeded.
#include "platform/linux/files/paths.h"
#include "platform/linux/process/processes.h"
#include "platform/linux/runtime/errors.h"
#include "platform/linux/runtime/system_calls.h"
#include "platform/linux/runtime/windows_extras.h"
#include "platform/linux/shell/shell.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The opener's name beside this executable, as in a build tree.
constexpr char OPENER_NAME[] = "tovik-open";

// This executable's folder, with its last slash; nothing when it cannot be
// known (no /proc).
std::optional<std::string> own_folder() {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self);
    std::string_view path(self, length > 0 ? static_cast<std::size_t>(length) : 0);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof self || path[0] != '/') {
        return std::nullopt;
    }
    return std::string(path.substr(0, path.rfind('/') + 1));
}

// Where the opener is: beside this executable, else where the package
// installs it, relative to this executable's folder. Never taken from
// PATH or the current directory, which others may choose: when this
// executable's folder cannot be known, there is no opener.
std::optional<std::string> opener_path() {
    std::optional<std::string> folder = own_folder();
    if (!folder) {
        return std::nullopt;
    }
    std::string beside = *folder + OPENER_NAME;
    return access(beside.c_str(), X_OK) == 0 ? beside : *folder + TOVIK_OPENER_FROM_BINDIR;
}

// A missing opener is what the open failed on, not a library: it is named,
// and the trace tells where it was looked for.
DWORD opener_missing() {
    std::optional<std::string> folder = own_folder();
    WideString note =
        folder
            ? WIDE_LITERAL("looked for as ") + windows_path_of(*folder + OPENER_NAME) +
                  WIDE_LITERAL(", then as ") + windows_path_of(*folder + TOVIK_OPENER_FROM_BINDIR)
            : WideString(WIDE_LITERAL("not looked for: without /proc the command's own "
                                      "folder, where it would be, cannot be known"));
    name_failure_cause(OPENER_NAME, std::move(note));
    return SE_ERR_FNF;
}

std::vector<std::string> opener_arguments(const std::string &opener, int report, int job,
                                          const ShellTarget &target, const std::string &entry,
                                          const std::string &directory, bool waitable) {
    std::vector<std::string> arguments{opener, std::string(OPENER_REPORT) + std::to_string(report)};
    if (waitable) {
        arguments.emplace_back(OPENER_WAIT);
    }
    if (job >= 0) {
        arguments.push_back(std::string(OPENER_JOB) + std::to_string(job));
    }
    if (!directory.empty()) {
        arguments.push_back(std::string(OPENER_DIRECTORY) + directory);
    }
    if (!entry.empty()) {
        arguments.push_back(std::string(OPENER_ENTRY) + entry);
    }
    if (target.kind == ShellTargetKind::url) {
        arguments.push_back(std::string(OPENER_URL) + target.scheme);
    }
    arguments.emplace_back(OPENER_END);
    arguments.push_back(target.location);
    return arguments;
}

// The shell's number for the opener at `opener` that could not be started:
// a limit that ran out, an opener that is missing (or whose interpreter
// is, which the start named), else one that cannot run.
DWORD start_failure(int error, const std::string &opener) {
    if (is_resource_limit(error)) {
        return shell_error_from_errno(error, SE_ERR_OOM);
    }
    if (error != ENOENT) {
        return SE_ERR_DLLNOTFOUND;
    }
    return access(opener.c_str(), F_OK) == 0 ? SE_ERR_FNF : opener_missing();
}

// How long the opener may take to report: it loads the desktop's library
// and reads its files, which takes well under a second even from a cold
// disk. One that has not reported by then is stuck (a session bus that
// never answers, the library deadlocked in its own log) and would
// otherwise keep the command waiting for ever, with or without /wait.
constexpr int REPORT_BOUND_MS = 10000;

enum class Report { received, missing, late };

// The time since `start`, in milliseconds.
long long milliseconds_since(const timespec &start) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// One record of the report, within the bound counted from `start`.
Report read_record(int report, const timespec &start, DWORD &number) {
    std::size_t got = 0;
    auto *bytes = reinterpret_cast<char *>(&number);
    while (got < sizeof number) {
        long long elapsed_ms = milliseconds_since(start);
        pollfd ready{report, POLLIN, 0};
        int polled = elapsed_ms >= REPORT_BOUND_MS
                         ? 0
                         : poll(&ready, 1, static_cast<int>(REPORT_BOUND_MS - elapsed_ms));
        if (polled == 0) {
            return Report::late;
        }
        ssize_t count = polled < 0 ? -1 : read(report, bytes + got, sizeof number - got);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return Report::missing;
        }
        got += static_cast<std::size_t>(count);
    }
    return Report::received;
}

// The opener's report: received with the shell's number (0 for a
// success), missing when it ended without one, late when the bound passed.
// A handler that told of its start before the opener ended without its
// number has been started: that is a success, never a failure. A handler
// that found no terminal to run in is named as the cause of the failure.
Report read_report(int report, DWORD &number) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    bool handler_starting = false;
    Report outcome = read_record(report, start, number);
    while (outcome == Report::received &&
           (number == OPENER_HANDLER_STARTING || number == OPENER_NO_TERMINAL)) {
        handler_starting = handler_starting || number == OPENER_HANDLER_STARTING;
        if (number == OPENER_NO_TERMINAL) {
            name_failure_cause({}, WIDE_LITERAL("the application set to open it runs in a "
                                                "terminal, and none could be started for it"));
        }
        outcome = read_record(report, start, number);
    }
    if (outcome == Report::missing && handler_starting) {
        number = 0;
        return Report::received;
    }
    return outcome;
}

// Adds the pids listed in the file `path` (a task's children, blank
// separated) to `children`.
void read_children(const std::string &path, std::vector<pid_t> &children) {
    pid_t child = 0;
    for (char c : file_text(path).value_or(std::string())) {
        if (c >= '0' && c <= '9') {
            child = child * 10 + (c - '0');
        } else if (child != 0) {
            children.push_back(child);
            child = 0;
        }
    }
    if (child != 0) {
        children.push_back(child);
    }
}

// The processes below `pid`, each stopped before its own are read, so that
// none can start another in between; they are added to `found`.
void stop_descendants(pid_t pid, std::vector<pid_t> &found) {
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *directory = opendir(tasks.c_str());
    if (directory == nullptr) {
        return;
    }
    std::vector<pid_t> children;
    while (const dirent *task = readdir(directory)) {
        if (task->d_name[0] == '.') {
            continue;
        }
        read_children(tasks + "/" + task->d_name + "/children", children);
    }
    closedir(directory);
    for (pid_t child : children) {
        kill(child, SIGSTOP);
        found.push_back(child);
        stop_descendants(child, found);
    }
}

// Ends an opener that is late and everything it started, so that the
// failure reported is true: nothing of the open goes on behind it. The
// opener keeps what it starts below it (it is a subreaper); without /proc
// only the opener itself can be found.
void end_late_opener(const SpawnedChild &child) {
    kill(child.pid, SIGSTOP);
    std::vector<pid_t> descendants;
    stop_descendants(child.pid, descendants);
    for (pid_t descendant : descendants) {
        kill(descendant, SIGKILL);
    }
    kill(child.pid, SIGKILL);
}

// Reaps an opener that has failed. One that ended without a report either
// could not load its own libraries (the loader's 127) or died; one that
// was late has been ended.
DWORD end_of_failed_opener(SpawnedChild &child, Report report, DWORD number) {
    if (report == Report::late) {
        end_late_opener(child);
    }
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    close(child.pidfd);
    child = SpawnedChild{};
    if (report == Report::received) {
        return number;
    }
    if (report == Report::late) {
        return SE_ERR_DDETIMEOUT;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 127 ? SE_ERR_DLLNOTFOUND : SE_ERR_DDEFAIL;
}

} // namespace

DWORD open_in_application(const ShellTarget &target, const std::string &entry,
                          const std::string &directory, bool waitable, SpawnedChild *child) {
    std::optional<std::string> found = opener_path();
    if (!found) {
        return opener_missing();
    }
    const std::string &opener = *found;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return shell_error_from_errno(errno, SE_ERR_OOM);
    }
    // Only the write end goes to the opener, which closes every other
    // descriptor it finds but the job's channel, for the handler to enter
    // the job; this process holds nothing else without close-on-exec, and
    // it is single-threaded.
    fcntl(report[1], F_SETFD, 0);
    int channel = waitable ? waited_job_channel() : -1;
    int job = channel < 0 ? -1 : dup(channel);
    std::vector<std::string> arguments =
        opener_arguments(opener, report[1], job, target, entry, directory, waitable);
    std::vector<char *> argv = pointers_to(arguments);
    // One that will be waited for enters the job and dies with this
    // process from its start, and so does the handler it starts.
    SpawnRequest request{.path = opener.c_str(),
                         .image = -1,
                         .argv = argv.data(),
                         .directory = -1,
                         .standard_streams_only = false,
                         .new_session = false,
                         .nice = {},
                         .waited = waitable,
                         .armed = waitable,
                         .job = channel};
    int error = channel >= 0 && job < 0 ? errno : spawn_child(request, *child);
    close(report[1]);
    if (job >= 0) {
        close(job);
    }
    if (error != 0) {
        close(report[0]);
        return start_failure(error, opener);
    }
    DWORD number = 0;
    Report outcome = read_report(report[0], number);
    close(report[0]);
    if (outcome == Report::received && number == 0) {
        return 0;
    }
    return end_of_failed_opener(*child, outcome, number);
}
