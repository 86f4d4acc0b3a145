#include "launcher/options.h"

#include "launcher/options_settings.h"
#include "messages/messages.h"
#include "platform/wide_text.h"
#include "trace/render.h"
#include "trace/trace.h"

#include <cstdlib>

namespace {

constexpr const WCHAR *DEFAULT_TARGET = WIDE_LITERAL("cmd.exe");

// Every double quote goes, wherever it stands: "my "app"" gives my app.
// The first unit is a quote, or the argument is empty, so the text and its
// NUL fit in one unit more than the argument has. Out of memory, the
// copies of this pass fail as the command's other allocations do.
LPWSTR title_without_quotes(const WCHAR *argument) {
    auto *title = static_cast<LPWSTR>(std::malloc((wide_length(argument) + 1) * sizeof(WCHAR)));
    if (title == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, argument);
    }
    WCHAR *end = title;
    for (const WCHAR *unit = argument; *unit != 0; ++unit) {
        if (*unit != '"') {
            *end++ = *unit;
        }
    }
    *end = 0;
    return title;
}

// Exactly one pair of surrounding quotes goes: "C:\my dir" gives C:\my dir;
// a lone quote, or one that only opens, stays.
LPCWSTR directory_without_quotes(LPCWSTR value) {
    std::size_t length = wide_length(value);
    if (length < 2 || value[0] != '"' || value[length - 1] != '"') {
        return value;
    }
    WCHAR *copy = wide_duplicate(value);
    if (copy == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, value);
    }
    copy[length - 1] = 0;
    return copy + 1;
}

// The pass is over. The directory is unquoted only now, for the value that
// won: a copy made for an earlier "/d" would be lost.
ParseResults finish(const WCHAR *target, int first_parameter, BOOL translate_unix,
                    BOOL open_by_class) {
    LPCWSTR &directory = launch_settings.exec_info.lpDirectory;
    if (directory != nullptr) {
        directory = directory_without_quotes(directory);
    }
    return {target, first_parameter, translate_unix, open_by_class};
}

// Handles and console are the caller's, and the command waits for the child.
void apply_exec() {
    launch_settings.exec_info.fMask =
        SEE_MASK_NO_CONSOLE | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
    launch_settings.creation_flags = 0;
    launch_settings.inherit_handles = TRUE;
}

// The options that name the target themselves, then the unknown ones.
ParseResults end_with_option(WCHAR **argv, int position, int argc) {
    if (is_option_with_arg(argv, &position, WIDE_LITERAL("/unix"))) {
        return finish(argv[position], position + 1, TRUE, FALSE);
    }
    if (is_option(argv[position], WIDE_LITERAL("/exec"))) {
        apply_exec();
        if (argv[position + 1] == nullptr) {
            return finish(DEFAULT_TARGET, argc, FALSE, FALSE);
        }
        return finish(argv[position + 1], position + 2, FALSE, FALSE);
    }
    if (is_option_with_arg(argv, &position, WIDE_LITERAL("/progIDOpen"))) {
        launch_settings.exec_info.fMask |= SEE_MASK_CLASSNAME;
        launch_settings.exec_info.lpClass = argv[position];
        if (argv[position + 1] == nullptr) {
            usage();
        }
        return finish(argv[position + 1], position + 2, FALSE, TRUE);
    }
    if (trace_class_enabled(trace_channel_tovik, TRACE_ERR)) {
        trace_log(TRACE_ERR, &trace_channel_tovik, "parse_command_line", "Unknown option '%s'\n",
                  trace_wstr(argv[position]));
    }
    usage();
}

} // namespace

BOOL is_option(const WCHAR *argument, const WCHAR *option) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, argument, -1, option, -1) ==
                   CSTR_EQUAL
               ? TRUE
               : FALSE;
}

BOOL is_option_with_arg(WCHAR **argv, int *position, const WCHAR *option) {
    if (!is_option(argv[*position], option)) {
        return FALSE;
    }
    *position += 1;
    if (argv[*position] != nullptr) {
        return TRUE;
    }
    // Named as it is spelled here, whatever case the user typed.
    if (trace_class_enabled(trace_channel_tovik, TRACE_ERR)) {
        trace_log(TRACE_ERR, &trace_channel_tovik, "is_option_with_arg",
                  "missing argument for %s\n", trace_wstr(option));
    }
    usage();
}

// Options come first, the title may stand among them, and the first other
// argument is the target; everything after it belongs to the child.
ParseResults parse_command_line(int argc, WCHAR **argv) {
    for (int position = 1; position < argc; ++position) {
        WCHAR *argument = argv[position];
        // An empty argument can name no file: while no title is taken it is
        // the empty title that scripts write as "", which reaches the
        // command without its quotes.
        if (launch_settings.title == nullptr && (argument[0] == '"' || argument[0] == 0)) {
            launch_settings.title = title_without_quotes(argument);
        } else if (argument[0] != '/') {
            return finish(argument, position + 1, FALSE, FALSE);
        } else if (!apply_setting(argv, &position)) {
            return end_with_option(argv, position, argc);
        }
    }
    return finish(DEFAULT_TARGET, argc, FALSE, FALSE);
}
