// The opener: opens one document or URL in a desktop application for the
// command, which is linked statically and cannot load the desktop's
// association library. It reports the shell's number (0: opened) on the
// descriptor it is given; when the handler is waited for, it waits too
// and ends as the handler ended.
#include "platform/linux/console/console.h"
#include "platform/linux/opener/desktop.h"
#include "platform/linux/runtime/runtime.h"
#include "platform/linux/runtime/windows_extras.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <new>
#include <string>
#include <string_view>

namespace {

struct OpenRequest {
    int report = -1;
    int job = -1; // the channel of the job the handler enters, -1 for none
    bool waitable = false;
    std::string directory;
    std::string entry;
    ShellTarget target{ShellTargetKind::document, {}, {}, 0};
};

bool take_value(std::string_view argument, std::string_view option, std::string &value) {
    if (!argument.starts_with(option)) {
        return false;
    }
    value = argument.substr(option.size());
    return true;
}

// A descriptor's number, whole; false for anything else.
bool read_descriptor(const std::string &text, int &fd) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
    return error == std::errc() && end == text.data() + text.size();
}

// The request as the command writes it; false for anything else.
bool read_request(int argc, char **argv, OpenRequest &request) {
    int index = 1;
    for (; index < argc && argv[index] != OPENER_END; ++index) {
        std::string_view argument = argv[index];
        std::string number;
        if (take_value(argument, OPENER_REPORT, number)) {
            if (!read_descriptor(number, request.report)) {
                return false;
            }
        } else if (take_value(argument, OPENER_JOB, number)) {
            if (!read_descriptor(number, request.job) || request.job < 3) {
                return false;
            }
        } else if (argument == OPENER_WAIT) {
            request.waitable = true;
        } else if (take_value(argument, OPENER_URL, request.target.scheme)) {
            request.target.kind = ShellTargetKind::url;
        } else if (!take_value(argument, OPENER_DIRECTORY, request.directory) &&
                   !take_value(argument, OPENER_ENTRY, request.entry)) {
            return false;
        }
    }
    if (request.report < 3 || index + 2 != argc) {
        return false;
    }
    request.target.location = argv[index + 1];
    return true;
}

// Descriptors the command's caller left open reach no handler; the job's
// channel is used before the handler's exec only.
void keep_only(int report, int job) {
    if (job < 0) {
        close_descriptors_except({report});
    } else {
        close_descriptors_except({report, job});
        fcntl(job, F_SETFD, FD_CLOEXEC);
    }
    fcntl(report, F_SETFD, FD_CLOEXEC);
}

// The desktop's library tells no cause when it cannot read its files: an
// open that failed while fewer descriptors than it needs were free failed
// for lack of them. It needs six at its peak here; two more leave room for
// a session bus.
constexpr int DESCRIPTORS_NEEDED = 8;

bool descriptors_run_short() {
    int opened[DESCRIPTORS_NEEDED];
    int count = 0;
    bool short_of_them = false;
    for (; count < DESCRIPTORS_NEEDED; ++count) {
        opened[count] = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (opened[count] < 0) {
            short_of_them = errno == EMFILE || errno == ENFILE;
            break;
        }
    }
    while (count > 0) {
        close(opened[--count]);
    }
    return short_of_them;
}

// The report goes out once: the moment the handler has started, or with
// the open's failure.
int report_descriptor = -1;
pid_t started_handler = 0;

void send_report(DWORD number) {
    write_all(report_descriptor, &number, sizeof number);
    close(report_descriptor);
}

// Whatever the open does after this, and even if it dies, it has opened
// the target.
void report_started(pid_t handler) {
    started_handler = handler;
    send_report(0);
}

DWORD open_target(const OpenRequest &request) {
    // A layer container that runs out throws; that is the shell's
    // out-of-memory number.
    try {
        return open_on_desktop(request.target, request.entry, request.directory, request.waitable,
                               HandlerStart{request.report, request.job, report_started});
    } catch (const std::bad_alloc &) {
        return SE_ERR_OOM;
    }
}

// Ends as the handler ended: with its exit code, or by its signal, so that
// the command passes on the same end (a Ctrl+C included).
[[noreturn]] void end_as(int status) {
    if (WIFSIGNALED(status)) {
        end_by_signal(WTERMSIG(status));
        _exit(128 + WTERMSIG(status));
    }
    _exit(WEXITSTATUS(status));
}

} // namespace

int main(int argc, char **argv) {
    OpenRequest request;
    if (!read_request(argc, argv, request)) {
        return 2;
    }
    keep_only(request.report, request.job);
    // What the desktop's library starts stays below the opener, even where
    // the library lets it go, so that a command that stops waiting for the
    // report can find and end it.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    report_descriptor = request.report;
    DWORD number = open_target(request);
    pid_t handler = started_handler;
    if (handler == 0) {
        if (number != 0 && descriptors_run_short()) {
            number = ERROR_TOO_MANY_OPEN_FILES;
        }
        send_report(number);
    }
    // Ended at once, as the command ends: nothing is freed. An application
    // that was running already may have taken the target.
    if (handler == 0 || !request.waitable) {
        _exit(handler != 0 || number == 0 ? 0 : 1);
    }
    // The command ignores Ctrl+C while it waits; so does the opener, and
    // the handler alone decides what Ctrl+C does to it.
    ::signal(SIGINT, SIG_IGN);
    int status = 0;
    while (waitpid(handler, &status, 0) < 0) {
        if (errno != EINTR) {
            _exit(1);
        }
    }
    end_as(status);
}
