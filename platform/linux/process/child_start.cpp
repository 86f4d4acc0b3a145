// Linux backend: the start of a child process. The child is made from the
// calling thread and does its own set-up before it executes anything, so
// nothing else stands between the start and its entry into a job or a
// parent-death signal. It runs in this process's memory on a stack of its
// own while the starter waits for its exec, which spares copying the page
// tables. Between the start and the exec it makes only system calls and
// writes only its own stack.
#include "platform/linux/console/console.h"
#include "platform/linux/process/processes.h"
#include "platform/linux/runtime/system_calls.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

extern char **environ;

namespace {

// The descriptors of one start; -1 where there is none.
struct ChildFds {
    int report_read = -1;
    int report_write = -1;
    int null_input = -1;
};

void close_fd(int &fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

void close_all(ChildFds &fds) {
    close_fd(fds.report_read);
    close_fd(fds.report_write);
    close_fd(fds.null_input);
}

// A child without a terminal of its own that nobody waits for would fight
// the next program for the terminal's input; it reads /dev/null instead.
bool needs_null_input(const SpawnRequest &request) {
    return request.new_session && !request.waited && isatty(STDIN_FILENO) != 0;
}

int open_child_fds(const SpawnRequest &request, ChildFds &fds) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return errno;
    }
    fds.report_read = report[0];
    fds.report_write = report[1];
    if (needs_null_input(request) &&
        (fds.null_input = kernel::open("/dev/null", O_RDONLY | O_CLOEXEC)) < 0) {
        return errno;
    }
    return 0;
}

[[noreturn]] void report_and_exit(int report, int error) {
    (void)!write(report, &error, sizeof error);
    _exit(127);
}

// In the child: its entry into the job, its set-up, then the program.
[[noreturn]] void become_child(const SpawnRequest &request, ChildFds &fds, pid_t parent) {
    if (request.armed && !arm_parent_death(parent)) {
        _exit(127);
    }
    int refusal = request.job >= 0 ? enter_job(request.job) : 0;
    if (refusal != 0) {
        report_and_exit(fds.report_write, refusal);
    }
    close_fd(fds.report_read);
    if (request.new_session) {
        setsid();
    }
    if (request.nice) {
        set_own_nice(*request.nice);
    }
    if (request.directory >= 0 && fchdir(request.directory) != 0) {
        report_and_exit(fds.report_write, errno);
    }
    if (fds.null_input >= 0) {
        dup2(fds.null_input, STDIN_FILENO);
    }
    // Marked rather than closed, so that the report stays usable until the
    // exec.
    if (request.standard_streams_only) {
        kernel::close_range(3, ~0U, kernel::MARK_CLOSE_ON_EXEC);
    }
    if (request.image >= 0) {
        kernel::execveat(request.image, "", request.argv, environ, AT_EMPTY_PATH);
    } else {
        execve(request.path, request.argv, environ);
    }
    int error = errno;
    // A program whose loader or "#!" interpreter is missing fails as if it
    // were missing itself; it exists, so it is one this system cannot run.
    if (error == ENOENT && access(request.path, F_OK) == 0) {
        error = ENOEXEC;
    }
    report_and_exit(fds.report_write, error);
}

// 0 once the child has executed its program (the exec closed its end of
// the report), else the errno that it reported.
int read_exec_report(int &report) {
    int error = 0;
    ssize_t count = 0;
    do {
        count = read(report, &error, sizeof error);
    } while (count < 0 && errno == EINTR);
    close_fd(report);
    return count == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// A child that shares this process's memory: its own copy of the
// descriptors, so that closing them in the child changes nothing the
// starter reads afterwards.
struct SharedStart {
    const SpawnRequest *request;
    ChildFds fds;
    pid_t parent;
};

int run_shared_child(void *argument) {
    auto *start = static_cast<SharedStart *>(argument);
    ChildFds fds = start->fds;
    become_child(*start->request, fds, start->parent);
}

// Enough for the set-up's system calls, the sanitizers' wrappers included.
constexpr std::size_t SHARED_STACK_SIZE = 64 * 1024;

// Starts a child in this process's memory; this thread resumes once the
// child has executed its program or ended. The command installs no signal
// handler that could run in the child meanwhile.
long start_shared_child(const SpawnRequest &request, const ChildFds &fds, pid_t parent,
                        int &pidfd) {
    alignas(16) char stack[SHARED_STACK_SIZE];
    SharedStart start{&request, fds, parent};
    return clone(run_shared_child, stack + sizeof stack,
                 CLONE_VM | CLONE_VFORK | CLONE_PIDFD | SIGCHLD, &start, &pidfd);
}

void reap(pid_t pid) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

bool arm_parent_death(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    return getppid() == parent;
}

int spawn_child(const SpawnRequest &request, SpawnedChild &child) {
    ChildFds fds;
    int error = open_child_fds(request, fds);
    if (error != 0) {
        close_all(fds);
        return error;
    }
    // The pidfd is made in the same step: no descriptor is needed after the
    // child exists, and no other process can take its pid.
    int pidfd = -1;
    long pid = start_shared_child(request, fds, getpid(), pidfd);
    // Only a failed start's errno counts: a child in this memory may have
    // set it.
    error = pid < 0 ? errno : 0;
    close_fd(fds.report_write);
    close_fd(fds.null_input);
    if (pid < 0) {
        close_all(fds);
        return error;
    }
    error = read_exec_report(fds.report_read);
    if (error != 0) {
        reap(static_cast<pid_t>(pid));
        close_fd(pidfd);
        return error;
    }
    child = SpawnedChild{static_cast<pid_t>(pid), pidfd, request.job};
    return 0;
}
