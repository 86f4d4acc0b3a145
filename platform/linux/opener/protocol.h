// Linux backend, the opener's protocol: what the command and its opener
// say to each other, the target handed over, its arguments and its report.
#pragma once

#include "platform/linux/runtime/windows_extras.h"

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
