// The probe: reports what it received, then behaves as its environment asks.
//
// PROBE_REPORT=path       where the report goes (written whole, then renamed)
// PROBE_GRANDCHILD=path   start a grandchild that sleeps; its pid goes to path
// PROBE_SLEEP_MS=n        sleep before exiting
// PROBE_SIGNAL=n          end by that signal
// PROBE_EXIT=n            exit code (default 0)
// PROBE_CLEAR_PARENT_DEATH=1  first of all, drop any parent-death signal
#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>

// Records the process's own state as key=value lines, then sleeps, raises a signal or exits, in
// that order, with main reading an environment variable for each step. Arguments and environment
// entries are written in hex, so a newline or other odd byte in them cannot break the line format.
// The grandchild is forked and its pid file written before the report, so whoever waits for the
// report can read the pid next.
extern char **environ;

namespace {

// High digit first, two per byte: "a b" becomes 612062.
std::string hex(const char *text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char *p = text; *p != 0; ++p) {
        auto byte = static_cast<unsigned char>(*p);
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

// Listing the folder opens a descriptor of its own, which is left out along with "." and "..". The
// list is empty if /proc cannot be read.
std::string open_descriptors() {
    std::string list;
    DIR *directory = opendir("/proc/self/fd");
    if (directory == nullptr) {
        return list;
    }
    int own = dirfd(directory);
    while (dirent *entry = readdir(directory)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) {
            continue;
        }
        list += list.empty() ? "" : ",";
        list += entry->d_name;
    }
    closedir(directory);
    return list;
}

// The priority class whose nice value the process has, as the command's
// layer maps the classes; "other" for a value no class maps to.
const char *priority_class(int value) {
    const struct {
        int nice;
        const char *name;
    } classes[] = {{19, "low"},         {10, "belownormal"}, {0, "normal"},
                   {-5, "abovenormal"}, {-10, "high"},       {-20, "realtime"}};
    for (const auto &entry : classes) {
        if (entry.nice == value) {
            return entry.name;
        }
    }
    return "other";
}

// The name the kernel gives the process, which ps, pgrep and killall match.
std::string own_name() {
    char name[64] = {};
    FILE *file = std::fopen("/proc/self/comm", "r");
    if (file != nullptr && std::fgets(name, sizeof name, file) != nullptr) {
        // strcspn yields the text's length when there is no newline, so the write stays in bounds
        // either way.
        name[std::strcspn(name, "\n")] = 0;
    }
    if (file != nullptr) {
        std::fclose(file);
    }
    return name;
}

void write_report(const char *path, int argc, char **argv) {
    std::string report;
    for (int i = 0; i < argc; ++i) {
        report += "arg=" + hex(argv[i]) + "\n";
    }
    char cwd[4096];
    report += std::string("cwd=") + (getcwd(cwd, sizeof cwd) ? cwd : "") + "\n";
    report += "name=" + own_name() + "\n";
    report += "pid=" + std::to_string(getpid()) + "\n";
    report += "ppid=" + std::to_string(getppid()) + "\n";
    report += "sid=" + std::to_string(getsid(0)) + "\n";
    report += "pgid=" + std::to_string(getpgrp()) + "\n";
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, 0);
    report += "nice=" + std::to_string(nice) + "\n";
    report += std::string("priority=") + priority_class(nice) + "\n";
    report += "fds=" + open_descriptors() + "\n";
    for (char **variable = environ; *variable != nullptr; ++variable) {
        report += "env=" + hex(*variable) + "\n";
    }
    std::string partial = std::string(path) + ".partial";
    FILE *file = std::fopen(partial.c_str(), "w");
    if (file == nullptr) {
        std::exit(99);
    }
    std::fwrite(report.data(), 1, report.size(), file);
    std::fclose(file);
    std::rename(partial.c_str(), path);
}

void start_grandchild(const char *pid_path) {
    pid_t pid = fork();
    if (pid == 0) {
        // The parent never waits for this child, which can outlive it; _exit skips the exit
        // handlers and stdio buffers copied by fork.
        sleep(30);
        _exit(0);
    }
    FILE *file = std::fopen(pid_path, "w");
    if (file != nullptr) {
        std::fprintf(file, "%d\n", static_cast<int>(pid));
        std::fclose(file);
    }
}

// The fallback applies only to an unset variable; text without a leading number reads as 0.
long number_from(const char *name, long fallback) {
    const char *value = std::getenv(name);
    return value == nullptr ? fallback : std::strtol(value, nullptr, 10);
}

} // namespace

int main(int argc, char **argv) {
    if (number_from("PROBE_CLEAR_PARENT_DEATH", 0) != 0) {
        prctl(PR_SET_PDEATHSIG, 0);
    }
    if (const char *grandchild = std::getenv("PROBE_GRANDCHILD")) {
        start_grandchild(grandchild);
    }
    if (const char *report = std::getenv("PROBE_REPORT")) {
        write_report(report, argc, argv);
    }
    long sleep_ms = number_from("PROBE_SLEEP_MS", 0);
    if (sleep_ms > 0) {
        // 1500 ms becomes 1 s and 500000000 ns. An interrupted nanosleep stores the remainder in
        // pause, so the loop sleeps only what is left.
        timespec pause{sleep_ms / 1000, (sleep_ms % 1000) * 1000000};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
    long signal_number = number_from("PROBE_SIGNAL", 0);
    if (signal_number > 0) {
        // An ignored signal stays ignored across exec, and raise would then have no effect.
        signal(static_cast<int>(signal_number), SIG_DFL);
        raise(static_cast<int>(signal_number));
    }
    return static_cast<int>(number_from("PROBE_EXIT", 0));
}
