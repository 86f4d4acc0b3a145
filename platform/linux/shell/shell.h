// Linux backend, the shell's "open": what a file handed to it names, and
// opening a document or URL in a desktop application.
#pragma once

#include "platform/linux/process/processes.h"
#include "platform/linux/runtime/windows_extras.h"
#include "platform/wide_text.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

// What a file handed to the shell's "open" names.

// The interpreter is the user's shell standing in for the command
// interpreter of the default target.
enum class ShellTargetKind { program, document, url, interpreter };

struct ShellTarget {
    ShellTargetKind kind;
    std::string location; // an absolute Unix path, or the URL as given
    std::string scheme;   // of a URL, in lower case
    DWORD error;          // the shell's error number when it cannot be opened, else 0
};

// Classifies `file`, a Windows path or a URL. A relative path is taken from
// `directory` (a Unix path; empty: the current directory); a bare name that
// is not there is looked for as a program on the Unix PATH. A name that
// begins with a scheme ("mailto:", "https:") is a URL unless a file has
// that name.
ShellTarget classify_target(WideView file, const std::string &directory);

// A program of that name in a directory of the Unix PATH; an empty entry
// is the current directory.
std::optional<std::string> program_on_path(const std::string &name);

// Opening a document or URL in a desktop application. The command hands it
// to its opener, a small helper of its own that is linked dynamically: the
// desktop's association library cannot be loaded into a statically linked
// command.

// In the command: opens `target` through the opener, in the application
// entry `entry` (a desktop file id; empty: the desktop's default for the
// target's type), in `directory` (empty: the current one). With `waitable`
// the opener goes to `child`: it waits for the handler and ends with its
// exit code; it and the handler enter the waited job at their start and
// die with this process. Returns 0 or the shell's error number.
DWORD open_in_application(const ShellTarget &target, const std::string &entry,
                          const std::string &directory, bool waitable, SpawnedChild *child);

// In the opener, what it learns of the handler's start: the handler writes
// OPENER_HANDLER_STARTING on `report` just before its exec, and `started`
// gets its pid once it has started.
struct HandlerStart {
    int report;
    int job; // the channel of the job the handler enters, -1 for none
    void (*started)(pid_t handler);
};

// In the opener: the same open, made here. With `waitable` the handler is
// started as a direct child; `started` is not called when an application
// that is already running took the target. A waitable handler enters the
// job of the channel `start.job` (-1: none) before it executes anything.
DWORD open_on_desktop(const ShellTarget &target, const std::string &entry,
                      const std::string &directory, bool waitable, const HandlerStart &start);

// What the command tells the opener, each in an argument of its own before
// "--", after which the target's location follows as the last argument.
inline constexpr std::string_view OPENER_REPORT = "--report="; // the descriptor of the report
inline constexpr std::string_view OPENER_WAIT = "--wait";      // the handler will be waited for
inline constexpr std::string_view OPENER_JOB = "--job=";       // the job's channel, to enter
inline constexpr std::string_view OPENER_DIRECTORY = "--directory="; // where the handler starts
inline constexpr std::string_view OPENER_ENTRY = "--entry=";         // the application entry
inline constexpr std::string_view OPENER_URL = "--url=";             // a URL, with its scheme
inline constexpr std::string_view OPENER_END = "--";

// On the report, before the shell's number: a handler is about to execute.
// An opener that then ends without its number has started it.
inline constexpr DWORD OPENER_HANDLER_STARTING = 0xFFFFFFFF;

// On the report, before the shell's number of a failure: the handler runs
// in a terminal, and none could be started for it.
inline constexpr DWORD OPENER_NO_TERMINAL = 0xFFFFFFFE;
