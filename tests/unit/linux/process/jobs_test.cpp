// A job's kill-on-close through its watcher, called directly.
#include "platform/linux/process/processes.h"
#include "tests/unit/linux/process/started_child.h"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <string>

namespace {

// The state letter of the process whose stat line is `stat`.
char state_in(const std::string &stat) {
    std::size_t close = stat.rfind(')');
    return close != std::string::npos && stat.size() > close + 2 ? stat[close + 2] : '?';
}

char state_of(pid_t pid) {
    return state_in(read_file("/proc/" + std::to_string(pid) + "/stat"));
}

// The pid of this process's living child named `name`, or -1: the watchers
// of earlier jobs may wait unreaped.
pid_t child_named(const std::string &name) {
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        std::string stat = read_file(entry.path().string() + "/stat");
        std::size_t open = stat.find('(');
        std::size_t close = stat.rfind(')');
        if (close == std::string::npos || stat.substr(open + 1, close - open - 1) != name ||
            state_in(stat) == 'Z') {
            continue;
        }
        // After the name: the state, then the parent's pid.
        if (std::stol(stat.substr(close + 4)) == getpid()) {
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
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ASSERT_TRUE(
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits));
    pid_t watcher = child_named("kill-on-close");
    ASSERT_GT(watcher, 0);
    Started started = start(u"Z:\\bin\\sleep", u"sleep 20");
    ASSERT_TRUE(started.result) << started.error;
    HANDLE process = started.process.hProcess;
    kill(watcher, SIGSTOP);
    ASSERT_TRUE(becomes_true([&] { return state_of(watcher) == 'T'; }));
    EXPECT_TRUE(AssignProcessToJobObject(job, process));
    CloseHandle(job);
    kill(watcher, SIGCONT);
    // Seen without the handle, whose wait would end the process itself once
    // the job is gone.
    auto pid = static_cast<pid_t>(started.process.dwProcessId);
    EXPECT_TRUE(becomes_true([&] { return state_of(pid) == 'Z'; }));
    TerminateProcess(process, 1);
    CloseHandle(process);
    CloseHandle(started.process.hThread);
}

} // namespace
