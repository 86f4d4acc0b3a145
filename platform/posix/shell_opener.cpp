// Linux backend, the shell's "open" of documents and URLs: the command is
// linked statically and hands them to its opener, which reports back on a
// pipe whether the open succeeded.
#include "platform/posix/errors.h"
#include "platform/posix/processes.h"
#include "platform/posix/shell.h"
#include "platform/posix/windows_extras.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

namespace {

// The opener's name beside this executable, as in a build tree.
constexpr char OPENER_NAME[] = "tovik-open";

// Where the opener is: beside this executable, else where the package
// installs it, relative to this executable's folder. Never taken from
// PATH or the current directory, which others may choose.
std::string opener_path() {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : "";
    folder.erase(folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/') + 1);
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

// The shell's number for an opener that could not be started.
DWORD start_failure(int error) {
    return error == EAGAIN || error == ENOMEM ? SE_ERR_OOM : SE_ERR_DLLNOTFOUND;
}

// The opener's report: true with the shell's number (0 for a success), or
// false when it ended without one.
bool read_report(int report, DWORD &number) {
    std::size_t got = 0;
    auto *bytes = reinterpret_cast<char *>(&number);
    while (got < sizeof number) {
        ssize_t count = read(report, bytes + got, sizeof number - got);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(count);
    }
    return true;
}

// Reaps an opener that has failed. One that ended without a report either
// could not load its own libraries (the loader's 127) or died.
DWORD end_of_failed_opener(SpawnedChild &child, bool reported, DWORD number) {
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    close(child.pidfd);
    child = SpawnedChild{};
    if (reported) {
        return number;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 127 ? SE_ERR_DLLNOTFOUND : SE_ERR_DDEFAIL;
}

} // namespace

DWORD open_in_application(const ShellTarget &target, const std::string &entry,
                          const std::string &directory, bool waitable, SpawnedChild *child) {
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
    std::string opener = opener_path();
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
    bool reported = read_report(report[0], number);
    close(report[0]);
    if (reported && number == 0) {
        return 0;
    }
    return end_of_failed_opener(*child, reported, number);
}
