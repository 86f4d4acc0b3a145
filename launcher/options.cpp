#include "launcher/options.h"

#include "messages/messages.h"
#include "platform/wide_text.h"
#include "trace/render.h"
#include "trace/trace.h"

#include <cstdlib>

namespace {

constexpr const WCHAR *DEFAULT_TARGET = WIDE_LITERAL("cmd.exe");

// One pass over the arguments: where it stands and what it has found.
struct Pass {
    WCHAR **argv;
    int argc;
    int position;
    ParseResults results;
};

// How a row knows its argument.
enum Match {
    TITLE_FORM, // a quote first, or nothing at all, while no title is taken
    NOT_OPTION, // anything that does not begin with '/'
    BY_PREFIX,  // the second unit in either case, whatever follows it
    BY_WORD,    // the whole word, ignoring case
    WITH_VALUE, // the whole word, and the next argument is its value
    ANY_OTHER,
};

// Where the pass goes once the row has done its work.
enum Then {
    GO_ON,       // to the next argument
    TARGET_HERE, // the argument at the position is the target
    TARGET_NEXT, // the argument after it is the target; with none, cmd.exe
    USAGE_TEXT,  // the usage text ends the process
};

struct Rule;
using Action = void (*)(Pass &pass, const Rule &rule);

struct Rule {
    Match match;
    const WCHAR *option;
    Action action;      // null when nothing changes
    DWORD operand;      // the flag or state that the action applies
    const char *record; // a trace record of class trace, or null
    Then then;
};

void trace_parse(TraceClass trace_class, const char *message) {
    if (trace_class_enabled(trace_channel_tovik, trace_class)) {
        trace_log(trace_class, &trace_channel_tovik, "parse_command_line", "%s", message);
    }
}

// Every double quote goes, wherever it stands: "my "app"" gives my app.
// The first unit is a quote, or the argument is empty, so the text and its
// NUL fit in one unit more than the argument has. Out of memory, the
// copies of this pass fail as the command's other allocations do.
void take_title(Pass &pass, const Rule & /*rule*/) {
    const WCHAR *argument = pass.argv[pass.position];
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
    launch_settings.title = title;
}

// A name that begins with /d is that option with the rest as its folder:
// /data/x.pdf is /d ata/x.pdf. Where that folder is missing and a file of
// the whole name exists, the record tells what happened.
void trace_file_read_as_directory(const WCHAR *argument, const WCHAR *value) {
    if (trace_class_enabled(trace_channel_tovik, TRACE_ERR) &&
        GetFileAttributesW(value) == INVALID_FILE_ATTRIBUTES &&
        GetFileAttributesW(argument) != INVALID_FILE_ATTRIBUTES) {
        trace_log(TRACE_ERR, &trace_channel_tovik, "parse_command_line",
                  "%s reads as /d %s, a folder that does not exist, though a file of the whole "
                  "name does\n",
                  trace_wstr(argument), trace_wstr(value));
    }
}

// The value is the rest of the argument (/dC:\work), or else the next one,
// whatever it holds. Its quotes go at the end of the pass.
void set_directory(Pass &pass, const Rule & /*rule*/) {
    LPCWSTR value = pass.argv[pass.position] + 2;
    if (*value != 0) {
        trace_file_read_as_directory(pass.argv[pass.position], value);
    } else if (pass.argv[pass.position + 1] == nullptr) {
        trace_parse(TRACE_ERR, "you must specify a directory path for the /d option\n");
        usage();
    } else {
        pass.position += 1;
        value = pass.argv[pass.position];
    }
    launch_settings.exec_info.lpDirectory = value;
}

void remove_creation_flag(Pass & /*pass*/, const Rule &rule) {
    launch_settings.creation_flags &= ~rule.operand;
}

// The command's console for the child, on the direct route and on the
// shell's: a program that the shell starts shares it too.
void share_console(Pass &pass, const Rule &rule) {
    remove_creation_flag(pass, rule);
    launch_settings.exec_info.fMask |= SEE_MASK_NO_CONSOLE;
}

// They accumulate; refusing a combination is left to the launch.
void add_creation_flag(Pass & /*pass*/, const Rule &rule) {
    launch_settings.creation_flags |= rule.operand;
}

void set_show(Pass & /*pass*/, const Rule &rule) {
    launch_settings.exec_info.nShow = static_cast<int>(rule.operand);
}

void add_mask_bit(Pass & /*pass*/, const Rule &rule) {
    launch_settings.exec_info.fMask |= rule.operand;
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

void set_machine(Pass &pass, const Rule & /*rule*/) {
    for (const MachineWord &word : MACHINE_WORDS) {
        if (is_option(pass.argv[pass.position], word.word)) {
            launch_settings.machine = word.machine;
            return;
        }
    }
    usage();
}

void take_unix_name(Pass &pass, const Rule & /*rule*/) {
    pass.results.translate_unix = TRUE;
}

// Handles and console are the caller's, and the command waits for the child.
void take_exec(Pass & /*pass*/, const Rule & /*rule*/) {
    launch_settings.exec_info.fMask =
        SEE_MASK_NO_CONSOLE | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
    launch_settings.creation_flags = 0;
    launch_settings.inherit_handles = TRUE;
}

// The document to open must follow the class.
void take_class(Pass &pass, const Rule & /*rule*/) {
    launch_settings.exec_info.fMask |= SEE_MASK_CLASSNAME;
    launch_settings.exec_info.lpClass = pass.argv[pass.position];
    if (pass.argv[pass.position + 1] == nullptr) {
        usage();
    }
    pass.results.open_by_class = TRUE;
}

void report_unknown(Pass &pass, const Rule & /*rule*/) {
    if (trace_class_enabled(trace_channel_tovik, TRACE_ERR)) {
        trace_log(TRACE_ERR, &trace_channel_tovik, "parse_command_line", "Unknown option '%s'\n",
                  trace_wstr(pass.argv[pass.position]));
    }
}

// Every argument in front of the target, in the order in which the rows are
// tried; the first that matches applies. The last row matches anything.
// clang-format off
constexpr Rule RULES[] = {
    // match     option                        action                operand                      trace record              then
    {TITLE_FORM, nullptr,                      take_title,           0,                           nullptr,                  GO_ON},
    {NOT_OPTION, nullptr,                      nullptr,              0,                           nullptr,                  TARGET_HERE},
    {BY_PREFIX,  WIDE_LITERAL("/d"),           set_directory,        0,                           nullptr,                  GO_ON},
    {BY_WORD,    WIDE_LITERAL("/b"),           share_console,        CREATE_NEW_CONSOLE,          nullptr,                  GO_ON},
    {BY_PREFIX,  WIDE_LITERAL("/i"),           nullptr,              0,                           "/i is ignored\n",        GO_ON},
    {BY_WORD,    WIDE_LITERAL("/min"),         set_show,             SW_SHOWMINIMIZED,            nullptr,                  GO_ON},
    {BY_WORD,    WIDE_LITERAL("/max"),         set_show,             SW_SHOWMAXIMIZED,            nullptr,                  GO_ON},
    {BY_WORD,    WIDE_LITERAL("/low"),         add_creation_flag,    IDLE_PRIORITY_CLASS,         nullptr,                  GO_ON},
    {BY_WORD,    WIDE_LITERAL("/normal"),      add_creation_flag,    NORMAL_PRIORITY_CLASS,       nullptr,                  GO_ON},
    {BY_WORD,    WIDE_LITERAL("/high"),        add_creation_flag,    HIGH_PRIORITY_CLASS,         nullptr,                  GO_ON},
    {BY_WORD,    WIDE_LITERAL("/realtime"),    add_creation_flag,    REALTIME_PRIORITY_CLASS,     nullptr,                  GO_ON},
    {BY_WORD,    WIDE_LITERAL("/abovenormal"), add_creation_flag,    ABOVE_NORMAL_PRIORITY_CLASS, nullptr,                  GO_ON},
    {BY_WORD,    WIDE_LITERAL("/belownormal"), add_creation_flag,    BELOW_NORMAL_PRIORITY_CLASS, nullptr,                  GO_ON},
    {BY_WORD,    WIDE_LITERAL("/separate"),    add_creation_flag,    CREATE_SEPARATE_WOW_VDM,     nullptr,                  GO_ON},
    {BY_WORD,    WIDE_LITERAL("/shared"),      add_creation_flag,    CREATE_SHARED_WOW_VDM,       nullptr,                  GO_ON},
    {BY_WORD,    WIDE_LITERAL("/w"),           add_mask_bit,         SEE_MASK_NOCLOSEPROCESS,     nullptr,                  GO_ON},
    {BY_WORD,    WIDE_LITERAL("/wait"),        add_mask_bit,         SEE_MASK_NOCLOSEPROCESS,     nullptr,                  GO_ON},
    {BY_WORD,    WIDE_LITERAL("/?"),           nullptr,              0,                           nullptr,                  USAGE_TEXT},
    {WITH_VALUE, WIDE_LITERAL("/node"),        nullptr,              0,                           "/node is ignored\n",     GO_ON},
    {WITH_VALUE, WIDE_LITERAL("/affinity"),    nullptr,              0,                           "/affinity is ignored\n", GO_ON},
    {WITH_VALUE, WIDE_LITERAL("/machine"),     set_machine,          0,                           nullptr,                  GO_ON},
    {WITH_VALUE, WIDE_LITERAL("/unix"),        take_unix_name,       0,                           nullptr,                  TARGET_HERE},
    {BY_WORD,    WIDE_LITERAL("/exec"),        take_exec,            0,                           nullptr,                  TARGET_NEXT},
    {WITH_VALUE, WIDE_LITERAL("/progIDOpen"),  take_class,           0,                           nullptr,                  TARGET_NEXT},
    {ANY_OTHER,  nullptr,                      report_unknown,       0,                           nullptr,                  USAGE_TEXT},
};
// clang-format on

// A row that takes a value leaves the position on it.
bool matches(Pass &pass, const Rule &rule) {
    const WCHAR *argument = pass.argv[pass.position];
    switch (rule.match) {
    case TITLE_FORM:
        // An empty argument can name no file: it is the empty title that
        // scripts write as "", which reaches the command without its quotes.
        return launch_settings.title == nullptr && (argument[0] == '"' || argument[0] == 0);
    case NOT_OPTION:
        return argument[0] != '/';
    case BY_PREFIX:
        return ascii_lower(argument[1]) == rule.option[1];
    case BY_WORD:
        return is_option(argument, rule.option);
    case WITH_VALUE:
        return is_option_with_arg(pass.argv, &pass.position, rule.option);
    case ANY_OTHER:
        break;
    }
    return true;
}

const Rule &first_match(Pass &pass) {
    const Rule *rule = RULES;
    while (!matches(pass, *rule)) {
        ++rule;
    }
    return *rule;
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

// The pass is over, with the target at `target_position`; at the null entry
// there is none, and cmd.exe stands in. The directory is unquoted only now,
// for the value that won: a copy made for an earlier "/d" would be lost.
// The wait gets its name from the mask, which carries it on to the shell.
ParseResults finish(Pass &pass, int target_position) {
    LPCWSTR &directory = launch_settings.exec_info.lpDirectory;
    if (directory != nullptr) {
        directory = directory_without_quotes(directory);
    }
    launch_settings.wait = (launch_settings.exec_info.fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
    WCHAR *target = pass.argv[target_position];
    pass.results.target = target == nullptr ? DEFAULT_TARGET : target;
    pass.results.first_parameter = target == nullptr ? pass.argc : target_position + 1;
    return pass.results;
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
    Pass pass{argv, argc, 1, {}};
    for (; pass.position < argc; ++pass.position) {
        const Rule &rule = first_match(pass);
        if (rule.action != nullptr) {
            rule.action(pass, rule);
        }
        if (rule.record != nullptr) {
            trace_parse(TRACE_TRACE, rule.record);
        }
        switch (rule.then) {
        case GO_ON:
            break;
        case TARGET_HERE:
            return finish(pass, pass.position);
        case TARGET_NEXT:
            return finish(pass, pass.position + 1);
        case USAGE_TEXT:
            usage();
        }
    }
    return finish(pass, argc);
}
