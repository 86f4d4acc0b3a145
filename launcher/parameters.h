// The child's parameter string.
#pragma once

#include "platform/wide_text.h"

// Writes one argument in its form at `out` and returns the new end.
using ArgumentWriter = WCHAR *(*)(WideView argument, WCHAR *out);

// Joins the arguments up to the null entry, each as `write` forms it, with
// one space between, in one block of the worst-case size: `growth` is the
// most units that one unit of an argument can become. Null when the block
// cannot be allocated.
LPWSTR join_arguments(WCHAR *const *arguments, std::size_t growth, ArgumentWriter write);

// Joins the arguments up to the null entry so that the child splits them
// back exactly; null when the string cannot be allocated.
LPWSTR join_parameters(WCHAR *const *arguments);

// Stores the child's parameter string in
// `launch_settings.exec_info.lpParameters`: `typed`, the text that the user
// wrote after the target, where the platform has one (not every program
// splits its command line by the runtime's rules, and this one reads as
// if the user had started it directly), else the arguments joined. Out of
// memory the command ends with the message.
void build_parameters(WCHAR *const *arguments, const WCHAR *typed);

// A decision that checked `arguments` one by one must hand on the text it
// checked: from then on lpParameters holds them joined.
void use_joined_parameters(WCHAR *const *arguments);

// The units that build_parameters leaves free before the parameter string
// in its block: a file name that the search gives fits there with its
// quotes and the space.
constexpr std::size_t COMMAND_LINE_ROOM = MAX_PATH + 3;

// The direct route's command line, "\"%s\" %s" of `file` and the current
// parameters, made in the parameters' own block, which lpParameters then
// points into: the parameters may be megabytes long, and are not copied.
// Their block keeps room for a file name as long as the search gives, so
// that mostly they are not even moved. Out of memory the command ends with
// the message.
LPWSTR compose_command_line(const WCHAR *file);
