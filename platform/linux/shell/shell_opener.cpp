// Linux backend, the shell's "open" of documents and URLs: the command is
// linked statically and hands them to its opener, which reports back on a
// pipe whether the open succeeded.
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

// Where the opener is: beside this executable, else where the package
// installs it, relative to this executable's folder. Never taken from
// PATH or the current directory, which others may choose: when this
// executable's folder cannot be known (no /proc), there is no opener.
std::optional<std::string> opener_path() {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self);
    std::string_view path(self, length > 0 ? static_cast<std::size_t>(length) : 0);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof self || path[0] != '/') {
        return std::nullopt;
    }
    std::string folder(path.substr(0, path.rfind('/') + 1));
    std::string beside = folder + OPENER_NAME;
    return access(beside.c_str(), X_OK) == 0 ? beside : folder + TOVIK_OPENER_FROM_BINDIR;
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

// The shell's number for an opener that could not be started: a limit
// that ran out, else an opener that is missing or cannot run.
DWORD start_failure(int error) {
    return is_resource_limit(error) ? shell_error_from_errno(error, SE_ERR_OOM)
                                    : SE_ERR_DLLNOTFOUND;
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
// number has been started: that is a success, never a failure.
Report read_report(int report, DWORD &number) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    bool handler_starting = false;
    Report outcome = read_record(report, start, number);
    while (outcome == Report::received && number == OPENER_HANDLER_STARTING) {
        handler_starting = true;
        outcome = read_record(report, start, number);
    }
    if (outcome == Report::missing && handler_starting) {
        number = 0;
        return Report::received;
    }
    return outcome;
}

// Adds the pids listed in the file `path` (a task's children, blank
// separated) to `children`. Read by hand: a stream would bring the
// runtime's locale machinery into the command, whose start relocates it.
void read_children(const std::string &path, std::vector<pid_t> &children) {
    int fd = kernel::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    std::string list;
    char block[512];
    for (ssize_t count = 0; (count = read(fd, block, sizeof block)) > 0;) {
        list.append(block, static_cast<std::size_t>(count));
    }
    close(fd);
    pid_t child = 0;
    for (char c : list) {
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
        return SE_ERR_DLLNOTFOUND;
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
    SpawnRequest request{opener.c_str(), -1, argv.data(), -1,       false,
                         false,          {}, waitable,    waitable, channel};
    int error = channel >= 0 && job < 0 ? errno : spawn_child(request, *child);
    close(report[1]);
    if (job >= 0) {
        close(job);
    }
    if (error != 0) {
        close(report[0]);
        return start_failure(error);
    }
    DWORD number = 0;
    Report outcome = read_report(report[0], number);
    close(report[0]);
    if (outcome == Report::received && number == 0) {
        return 0;
    }
    return end_of_failed_opener(*child, outcome, number);
}
