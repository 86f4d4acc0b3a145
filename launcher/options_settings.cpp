/*
 * Matches one command-line argument against an ordered table of rules and applies the first that
 * accepts it to the shared `launch_settings`. A rule that refuses returns false with the position
 * untouched, so the next one sees the same argument. A rule that takes a separate value moves the
 * position onto it, leaving the caller to step past. Bad or missing values do not come back as
 * false: they end the process through the usage text.
 */
#include "launcher/options_settings.h"

#include "launcher/options.h"
#include "messages/messages.h"
#include "trace/trace.h"

namespace {

// "/d" and "/i" are known by their second unit alone, in either case.
bool second_unit_is(const WCHAR *argument, WCHAR upper) {
    // Clearing bit 0x20 folds ASCII lower case to upper: 'd' is 0x64 and becomes 0x44, 'D'. The
    // first unit is not examined, and the argument must not be empty, or index 1 lies beyond its
    // NUL.
    return (argument[1] & ~0x20) == upper;
}

void trace_ignored(const char *message) {
    if (trace_class_enabled(trace_channel_tovik, TRACE_TRACE)) {
        trace_log(TRACE_TRACE, &trace_channel_tovik, "parse_command_line", "%s", message);
    }
}

// The value is the rest of the argument (/dC:\work), or else the next one,
// whatever it holds.
bool directory_rule(WCHAR **argv, int *position) {
    const WCHAR *argument = argv[*position];
    if (!second_unit_is(argument, 'D')) {
        return false;
    }
    LPCWSTR value = argument + 2;
    if (*value == 0) {
        // Looking one entry ahead relies on the null pointer that ends argv.
        if (argv[*position + 1] == nullptr) {
            if (trace_class_enabled(trace_channel_tovik, TRACE_ERR)) {
                trace_log(TRACE_ERR, &trace_channel_tovik, "parse_command_line",
                          "you must specify a directory path for the /d option\n");
            }
            usage();
        }
        *position += 1;
        value = argv[*position];
    }
    // Points into argv without copying, quotes included, and a later /d replaces it. Since only
    // the prefix counts, /data sets the directory to "ata".
    launch_settings.exec_info.lpDirectory = value;
    return true;
}

bool background_rule(WCHAR **argv, int *position) {
    if (!is_option(argv[*position], WIDE_LITERAL("/b"))) {
        return false;
    }
    // Clears just this bit, so priority flags set by earlier options survive.
    launch_settings.creation_flags &= ~CREATE_NEW_CONSOLE;
    return true;
}

// Any argument that begins with /i; it takes no value.
bool ignored_prefix_rule(WCHAR **argv, int *position) {
    if (!second_unit_is(argv[*position], 'I')) {
        return false;
    }
    trace_ignored("/i is ignored\n");
    return true;
}

struct ShowOption {
    const WCHAR *name;
    int show;
};

constexpr ShowOption SHOW_OPTIONS[] = {
    {WIDE_LITERAL("/min"), SW_SHOWMINIMIZED},
    {WIDE_LITERAL("/max"), SW_SHOWMAXIMIZED},
};

bool show_rule(WCHAR **argv, int *position) {
    for (const ShowOption &option : SHOW_OPTIONS) {
        if (is_option(argv[*position], option.name)) {
            // Assigned, not combined: /min followed by /max leaves SW_SHOWMAXIMIZED.
            launch_settings.exec_info.nShow = option.show;
            return true;
        }
    }
    return false;
}

struct CreationOption {
    const WCHAR *name;
    DWORD flag;
};

// They accumulate; refusing a combination is left to the launch.
constexpr CreationOption CREATION_OPTIONS[] = {
    {WIDE_LITERAL("/low"), IDLE_PRIORITY_CLASS},
    {WIDE_LITERAL("/normal"), NORMAL_PRIORITY_CLASS},
    {WIDE_LITERAL("/high"), HIGH_PRIORITY_CLASS},
    {WIDE_LITERAL("/realtime"), REALTIME_PRIORITY_CLASS},
    {WIDE_LITERAL("/abovenormal"), ABOVE_NORMAL_PRIORITY_CLASS},
    {WIDE_LITERAL("/belownormal"), BELOW_NORMAL_PRIORITY_CLASS},
    {WIDE_LITERAL("/separate"), CREATE_SEPARATE_WOW_VDM},
    {WIDE_LITERAL("/shared"), CREATE_SHARED_WOW_VDM},
};

bool creation_rule(WCHAR **argv, int *position) {
    for (const CreationOption &option : CREATION_OPTIONS) {
        if (is_option(argv[*position], option.name)) {
            launch_settings.creation_flags |= option.flag;
            return true;
        }
    }
    return false;
}

bool wait_rule(WCHAR **argv, int *position) {
    const WCHAR *argument = argv[*position];
    if (!is_option(argument, WIDE_LITERAL("/w")) && !is_option(argument, WIDE_LITERAL("/wait"))) {
        return false;
    }
    // This bit makes the shell hand back the process handle, without which there is nothing to
    // wait on.
    launch_settings.exec_info.fMask |= SEE_MASK_NOCLOSEPROCESS;
    return true;
}

bool help_rule(WCHAR **argv, int *position) {
    if (is_option(argv[*position], WIDE_LITERAL("/?"))) {
        usage();
    }
    return false;
}

// Accepted for compatibility; the value is skipped unread.
bool node_rule(WCHAR **argv, int *position) {
    // On a match the position already stands on the value when this returns.
    if (!is_option_with_arg(argv, position, WIDE_LITERAL("/node"))) {
        return false;
    }
    trace_ignored("/node is ignored\n");
    return true;
}

bool affinity_rule(WCHAR **argv, int *position) {
    if (!is_option_with_arg(argv, position, WIDE_LITERAL("/affinity"))) {
        return false;
    }
    trace_ignored("/affinity is ignored\n");
    return true;
}

struct MachineWord {
    const WCHAR *word;
    WORD machine;
};

constexpr MachineWord MACHINE_WORDS[] = {
    {WIDE_LITERAL("x86"), IMAGE_FILE_MACHINE_I386},
    {WIDE_LITERAL("amd64"), IMAGE_FILE_MACHINE_AMD64},
    {WIDE_LITERAL("arm"), IMAGE_FILE_MACHINE_ARMNT},
    {WIDE_LITERAL("arm64"), IMAGE_FILE_MACHINE_ARM64},
};

bool machine_rule(WCHAR **argv, int *position) {
    if (!is_option_with_arg(argv, position, WIDE_LITERAL("/machine"))) {
        return false;
    }
    // The position is now on the value. Words compare whole, so "arm64" passes over the "arm" row
    // and reaches its own.
    for (const MachineWord &word : MACHINE_WORDS) {
        if (is_option(argv[*position], word.word)) {
            launch_settings.machine = word.machine;
            return true;
        }
    }
    // An unlisted machine word ends here; usage() does not return, hence no return value.
    usage();
}

// The options that change a setting and let the pass go on, in the order in
// which they are tried. Each leaves the position on its last argument.
using SettingRule = bool (*)(WCHAR **argv, int *position);

// The /d and /i rules claim anything with that prefix, so a new whole-word option starting with
// either letter must be placed before them.
constexpr SettingRule SETTING_RULES[] = {
    directory_rule, background_rule, ignored_prefix_rule, show_rule,     creation_rule,
    wait_rule,      help_rule,       node_rule,           affinity_rule, machine_rule,
};

} // namespace

// False means that no rule knew the argument; position and settings are then unchanged, and the
// caller decides what it is.
bool apply_setting(WCHAR **argv, int *position) {
    for (SettingRule rule : SETTING_RULES) {
        if (rule(argv, position)) {
            return true;
        }
    }
    return false;
}
