/*
 * Runs whole argument lists through parse_command_line and compares what they leave in the
 * returned results and in the global launch_settings with tables of expected outcomes. A table row
 * goes through check() to run(), which builds an argument vector, resets the settings, parses,
 * turns the outcome into text and only then frees the copies. That order matters because the
 * outcome holds bare pointers into the vector or into those copies. Tests about pointers, the wait
 * flag or a single helper use the vector directly, and lists that must fail are parsed in a child
 * process, since the parse ends it.
 */
#include "launcher/options.h"

#include "platform/wide_text.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// What one command line leaves behind: the results and the launch record.
struct Outcome {
    // The defaults are what an empty command line gives, so a row names only what its options
    // change. This target stands when the arguments name none.
    const char16_t *target = u"cmd.exe";
    // Index of the first argument after the target, or the argument count when nothing follows.
    // Index 0 is the command's own name, so 0 is no real outcome and the rows state their own
    // value.
    int first_parameter = 0;
    BOOL translate_unix = FALSE;
    BOOL open_by_class = FALSE;
    ULONG fMask = 0x500;
    int nShow = SW_SHOWNORMAL;
    DWORD creation_flags = CREATE_NEW_CONSOLE;
    WORD machine = 0;
    const char16_t *directory = nullptr;
    const char16_t *title = nullptr;
    const char16_t *lpClass = nullptr;
    BOOL inherit_handles = FALSE;
};

// Null prints without quotes and an empty string as a pair of quotes, so "no title" and "an empty
// title" compare as different.
std::string text(const char16_t *value) {
    return value == nullptr ? "(null)" : "\"" + utf8_of(value) + "\"";
}

// Comparing text compares the strings by content, where comparing the fields would compare
// addresses, and a failed row shows both outcomes in full.
std::string describe(const Outcome &o) {
    char numbers[200];
    std::snprintf(numbers, sizeof numbers,
                  " first=%d unix=%d class=%d fMask=%#x nShow=%d flags=%#x machine=%#x inherit=%d",
                  o.first_parameter, o.translate_unix, o.open_by_class, o.fMask, o.nShow,
                  o.creation_flags, o.machine, o.inherit_handles);
    return "target=" + text(o.target) + numbers + " dir=" + text(o.directory) +
           " title=" + text(o.title) + " lpClass=" + text(o.lpClass);
}

// The argument vector as the entry hands it over: the command's own name,
// the arguments, a null entry.
struct ArgumentVector {
    // The entries of pointers lead into these strings, so storage must not change once they are
    // taken. A copy of the whole struct would still point into the first one, which is why it is
    // passed by reference.
    std::vector<std::u16string> storage;
    std::vector<WCHAR *> pointers;

    explicit ArgumentVector(std::vector<std::u16string> arguments) : storage(std::move(arguments)) {
        // The name goes in before any pointer is taken, because the insertion moves the strings
        // and short ones keep their text inside the object.
        storage.insert(storage.begin(), u"tovik");
        for (std::u16string &argument : storage) {
            pointers.push_back(argument.data());
        }
        pointers.push_back(nullptr);
    }
    // Counts the name but not the closing null, so the null entry is at pointers[argc()].
    int argc() const {
        return static_cast<int>(storage.size());
    }
    // The end of each string counts as inside. An empty argument has no other position: its start
    // is its terminator.
    bool holds(const WCHAR *pointer) const {
        for (const std::u16string &argument : storage) {
            if (pointer >= argument.data() && pointer <= argument.data() + argument.size()) {
                return true;
            }
        }
        return false;
    }
};

// The settings are global and flags add up, so without the reset one row's options would show in
// the next. The clearing comes first, as it would wipe the defaults if it came second.
void reset_settings() {
    launch_settings = {};
    write_default_settings();
}

// The results and settings can point into the arguments, so the caller must keep the vector alive
// while it reads them.
ParseResults parse(ArgumentVector &arguments) {
    reset_settings();
    return parse_command_line(arguments.argc(), arguments.pointers.data());
}

// The copies the pass made are the test's to free; the command never does.
void free_copies(const ArgumentVector &arguments) {
    // A title is a copy whenever there is one, and free accepts the null of a command line without
    // a title.
    std::free(launch_settings.title);
    const WCHAR *directory = launch_settings.exec_info.lpDirectory;
    // A directory may point straight into an argument, which is not a heap block and must not be
    // freed. A copied one has its block beginning one unit before the text, hence the step back.
    if (directory != nullptr && !arguments.holds(directory)) {
        std::free(const_cast<WCHAR *>(directory - 1));
    }
}

std::string run(std::vector<std::u16string> argument_list) {
    ArgumentVector arguments(std::move(argument_list));
    ParseResults results = parse(arguments);
    const SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    // Filled by position, so the order here must follow the order of Outcome's fields.
    Outcome outcome{results.target,
                    results.first_parameter,
                    results.translate_unix,
                    results.open_by_class,
                    exec_info.fMask,
                    exec_info.nShow,
                    launch_settings.creation_flags,
                    launch_settings.machine,
                    exec_info.lpDirectory,
                    launch_settings.title,
                    exec_info.lpClass,
                    launch_settings.inherit_handles};
    // The description owns its text, so it outlives the copies freed next and the vector that goes
    // at the return.
    std::string description = describe(outcome);
    free_copies(arguments);
    return description;
}

struct Row {
    std::vector<std::u16string> arguments;
    Outcome expected;
};

void check(const std::vector<Row> &rows) {
    for (const Row &row : rows) {
        std::string line;
        // The brackets make an empty argument visible, as [], in a failure message.
        for (const std::u16string &argument : row.arguments) {
            line += "[" + utf8_of(argument) + "] ";
        }
        EXPECT_EQ(run(row.arguments), describe(row.expected)) << line;
    }
}

// The first argument that is neither an option nor a title is the target and ends the options:
// after app, /min changes nothing and /? does not end the process. Only a slash begins an option,
// so -min is a target. /wait adds 0x40 to the mask: 0x500 becomes 0x540.
TEST(Options, DefaultsAndTheEndOfTheOptions) {
    check({
        {{}, {.first_parameter = 1}},
        {{u"/min", u"/wait"}, {.first_parameter = 3, .fMask = 0x540, .nShow = 2}},
        {{u"app", u"a", u"b"}, {.target = u"app", .first_parameter = 2}},
        {{u"app", u"/min", u"/?"}, {.target = u"app", .first_parameter = 2}},
        {{u"-min", u"x"}, {.target = u"-min", .first_parameter = 2}},
    });
}

// /w is accepted for /wait. /B does two things: it clears the new console flag and adds 0x8000 to
// the mask, giving 0x8500.
TEST(Options, WholeWordsIgnoreCase) {
    check({
        {{u"/MIN", u"app"}, {.target = u"app", .first_parameter = 3, .nShow = 2}},
        {{u"/Wait", u"app"}, {.target = u"app", .first_parameter = 3, .fMask = 0x540}},
        {{u"/w", u"app"}, {.target = u"app", .first_parameter = 3, .fMask = 0x540}},
        {{u"/Machine", u"ARM64"}, {.first_parameter = 3, .machine = 0xAA64}},
        {{u"/B"}, {.first_parameter = 2, .fMask = 0x8500, .creation_flags = 0}},
    });
}

// Anything after /d is the value, so /debug means the directory "ebug". A bare /d takes the next
// argument, even /min: with /D at 1 and its value at 2, app is 3 and the parameters start at 4.
// One pair of quotes around the whole value is removed, while inner or unpaired quotes stay. The
// last directory wins.
TEST(Options, DirectoryByPrefix) {
    check({
        {{u"/dC:\\work", u"app"},
         {.target = u"app", .first_parameter = 3, .directory = u"C:\\work"}},
        {{u"/D", u"C:\\work", u"app"},
         {.target = u"app", .first_parameter = 4, .directory = u"C:\\work"}},
        {{u"/debug"}, {.first_parameter = 2, .directory = u"ebug"}},
        {{u"/Dx"}, {.first_parameter = 2, .directory = u"x"}},
        {{u"/d", u"/min", u"app"}, {.target = u"app", .first_parameter = 4, .directory = u"/min"}},
        {{u"/d", u"\"C:\\my dir\""}, {.first_parameter = 3, .directory = u"C:\\my dir"}},
        {{u"/d\"a\"b\""}, {.first_parameter = 2, .directory = u"a\"b"}},
        {{u"/d", u"\"\""}, {.first_parameter = 3, .directory = u""}},
        {{u"/d", u"\""}, {.first_parameter = 3, .directory = u"\""}},
        {{u"/d", u"\"open"}, {.first_parameter = 3, .directory = u"\"open"}},
        {{u"/d", u""}, {.first_parameter = 3, .directory = u""}},
        {{u"/d\"a\"", u"/d\"b\""}, {.first_parameter = 3, .directory = u"b"}},
        {{u"/da", u"/db"}, {.first_parameter = 3, .directory = u"b"}},
    });
}

// /i is matched as a prefix, so /inherit and /i123 are ignored too. /node and /affinity also
// swallow their value: the /min after /node leaves nShow at its default.
TEST(Options, IgnoredOptions) {
    check({
        {{u"/i", u"app"}, {.target = u"app", .first_parameter = 3}},
        {{u"/I", u"/inherit", u"/i123", u"app"}, {.target = u"app", .first_parameter = 5}},
        {{u"/node", u"1", u"app"}, {.target = u"app", .first_parameter = 4}},
        {{u"/node", u"/min", u"app"}, {.target = u"app", .first_parameter = 4}},
        {{u"/AFFINITY", u"ff", u"app"}, {.target = u"app", .first_parameter = 4}},
    });
}

// Each option adds its bit to the new console flag, 0x10: /low and /high together give 0x10 + 0x40
// + 0x80 = 0xD0. /b takes 0x10 away, so /b with /low leaves 0x40.
TEST(Options, CreationFlagsAccumulate) {
    check({
        {{u"/low", u"/high"}, {.first_parameter = 3, .creation_flags = 0xD0}},
        {{u"/b", u"/low"}, {.first_parameter = 3, .fMask = 0x8500, .creation_flags = 0x40}},
        {{u"/normal"}, {.first_parameter = 2, .creation_flags = 0x30}},
        {{u"/realtime"}, {.first_parameter = 2, .creation_flags = 0x110}},
        {{u"/abovenormal"}, {.first_parameter = 2, .creation_flags = 0x8010}},
        {{u"/belownormal"}, {.first_parameter = 2, .creation_flags = 0x4010}},
        {{u"/separate", u"/shared"}, {.first_parameter = 3, .creation_flags = 0x1810}},
    });
}

// Unlike the creation flags, these are single values, so a later option replaces an earlier one.
TEST(Options, LastShowStateAndMachineWin) {
    check({
        {{u"/min", u"/max"}, {.first_parameter = 3, .nShow = 3}},
        {{u"/max", u"/min"}, {.first_parameter = 3, .nShow = 2}},
        {{u"/machine", u"x86"}, {.first_parameter = 3, .machine = 0x014C}},
        {{u"/machine", u"amd64"}, {.first_parameter = 3, .machine = 0x8664}},
        {{u"/machine", u"Arm"}, {.first_parameter = 3, .machine = 0x01C4}},
        {{u"/machine", u"x86", u"/machine", u"arm64"}, {.first_parameter = 5, .machine = 0xAA64}},
    });
}

// An argument that begins with a quote is the title, once. All its quotes go, so "a"b"c" becomes
// abc, where a directory loses only the outer pair. A title does not end the options, and a second
// quoted argument is the target with its quotes kept. After /d a quoted argument is the
// directory's value, not a title.
TEST(Options, Title) {
    check({
        {{u"/min", u"\"my title\"", u"app"},
         {.target = u"app", .first_parameter = 4, .nShow = 2, .title = u"my title"}},
        {{u"\"a\"b\"c\""}, {.first_parameter = 2, .title = u"abc"}},
        {{u"\"t\"", u"\"x\""}, {.target = u"\"x\"", .first_parameter = 3, .title = u"t"}},
        {{u"\"\"", u"app"}, {.target = u"app", .first_parameter = 3, .title = u""}},
        {{u"\"", u"/max"}, {.first_parameter = 3, .nShow = 3, .title = u""}},
        {{u"/d", u"\"x\""}, {.first_parameter = 3, .directory = u"x"}},
    });
}

// An empty argument names no file: while no title is taken it is the empty
// title, which a shell hands on without its quotes; after one it is the
// target.
TEST(Options, AnEmptyArgumentIsTheTitleUntilOneIsTaken) {
    // With two empty arguments the first is the title and the second, at index 2, the target, so
    // the parameters start at 3. An empty value after /d is used up as the directory and leaves
    // the title unset.
    check({
        {{u""}, {.first_parameter = 2, .title = u""}},
        {{u"", u"app", u"x"}, {.target = u"app", .first_parameter = 3, .title = u""}},
        {{u"/wait", u"", u"app"},
         {.target = u"app", .first_parameter = 4, .fMask = 0x540, .title = u""}},
        {{u"", u""}, {.target = u"", .first_parameter = 3, .title = u""}},
        {{u"\"t\"", u""}, {.target = u"", .first_parameter = 3, .title = u"t"}},
        {{u"", u"\"t\""}, {.target = u"\"t\"", .first_parameter = 3, .title = u""}},
        {{u"/d", u"", u"app"}, {.target = u"app", .first_parameter = 4, .directory = u""}},
    });
}

// After each of these the next argument is the target whatever it looks like, even /min, and the
// options end. /progIDOpen takes the class first, so its target is at index 3 and the parameters
// start at 4. /exec alone is no error and keeps the default target.
TEST(Options, OptionsThatNameTheTarget) {
    // /exec sets the mask and the creation flags outright instead of adding to them: /low, /b and
    // /wait before it leave no trace. The show state, machine, directory and title given earlier
    // are kept.
    const ULONG exec_mask = 0x8440;
    check({
        {{u"/exec"},
         {.first_parameter = 2, .fMask = exec_mask, .creation_flags = 0, .inherit_handles = TRUE}},
        {{u"/exec", u"/min", u"app"},
         {.target = u"/min",
          .first_parameter = 3,
          .fMask = exec_mask,
          .creation_flags = 0,
          .inherit_handles = TRUE}},
        {{u"/low", u"/b", u"/wait", u"/exec", u"app"},
         {.target = u"app",
          .first_parameter = 6,
          .fMask = exec_mask,
          .creation_flags = 0,
          .inherit_handles = TRUE}},
        {{u"\"t\"", u"/max", u"/dX", u"/machine", u"arm", u"/exec", u"app"},
         {.target = u"app",
          .first_parameter = 8,
          .fMask = exec_mask,
          .nShow = 3,
          .creation_flags = 0,
          .machine = 0x01C4,
          .directory = u"X",
          .title = u"t",
          .inherit_handles = TRUE}},
        {{u"/unix", u"/usr/bin/x", u"a"},
         {.target = u"/usr/bin/x", .first_parameter = 3, .translate_unix = TRUE}},
        {{u"/UNIX", u"relative"},
         {.target = u"relative", .first_parameter = 3, .translate_unix = TRUE}},
        {{u"/unix", u"/min"}, {.target = u"/min", .first_parameter = 3, .translate_unix = TRUE}},
        {{u"/progIDOpen", u"cls", u"doc.txt", u"a", u"b"},
         {.target = u"doc.txt",
          .first_parameter = 4,
          .open_by_class = TRUE,
          .fMask = 0x501,
          .lpClass = u"cls"}},
        {{u"/PROGIDOPEN", u"cls", u"/doc"},
         {.target = u"/doc",
          .first_parameter = 4,
          .open_by_class = TRUE,
          .fMask = 0x501,
          .lpClass = u"cls"}},
    });
}

// The launch reads the wait by its name; the mask keeps the bit for the
// shell.
TEST(Options, TheWaitIsNamedWhereverTheMaskAsksForIt) {
    // /exec waits without being asked to, and a /wait after the target belongs to the child.
    const std::pair<std::vector<std::u16string>, BOOL> rows[] = {
        {{}, FALSE},
        {{u"/wait"}, TRUE},
        {{u"/W", u"app"}, TRUE},
        {{u"/exec"}, TRUE},
        {{u"/exec", u"app"}, TRUE},
        {{u"/unix", u"/bin/x"}, FALSE},
        {{u"/progIDOpen", u"cls", u"doc"}, FALSE},
        {{u"app", u"/wait"}, FALSE},
    };
    for (const auto &[argument_list, wait] : rows) {
        ArgumentVector arguments(argument_list);
        parse(arguments);
        EXPECT_EQ(launch_settings.wait, wait) << arguments.argc();
        // Both sides are reduced to true or false, since the masked bit and a BOOL need not be the
        // same number. The setting and the mask must change together.
        EXPECT_EQ((launch_settings.exec_info.fMask & SEE_MASK_NOCLOSEPROCESS) != 0, wait != FALSE);
        free_copies(arguments);
    }
}

TEST(Options, CopiesSurviveTheArguments) {
    ArgumentVector arguments({u"\"title\"", u"/d\"dir\""});
    parse(arguments);
    EXPECT_FALSE(arguments.holds(launch_settings.title));
    EXPECT_FALSE(arguments.holds(launch_settings.exec_info.lpDirectory));
    // Freed before the next parse, whose reset drops the only pointers to these copies.
    free_copies(arguments);
    ArgumentVector plain({u"/dplain", u"/progIDOpen", u"cls", u"doc"});
    ParseResults results = parse(plain);
    // Without quotes nothing is copied: the directory is the argument's own text just past /d, and
    // the class and target are the argument pointers themselves. That leaves nothing to free for
    // this vector.
    EXPECT_EQ(launch_settings.exec_info.lpDirectory, plain.pointers[1] + 2);
    EXPECT_EQ(launch_settings.exec_info.lpClass, plain.pointers[3]);
    EXPECT_EQ(results.target, plain.pointers[4]);
}

TEST(Options, LongAndManyArguments) {
    std::vector<std::u16string> many(10000, u"/low");
    many.push_back(u"app");
    // The options fill 1 to 10000 and app is 10001, so the parameters start at 10002. Repeating
    // /low sets the same bit again, and the flags stay at 0x10 + 0x40 = 0x50.
    check({
        {many, {.target = u"app", .first_parameter = 10002, .creation_flags = 0x50}},
    });
    std::u16string long_directory = u"/d" + std::u16string(100000, u'x');
    ArgumentVector arguments({long_directory});
    parse(arguments);
    EXPECT_EQ(wide_length(launch_settings.exec_info.lpDirectory), 100000u);
}

// The position is read and written: a match moves it from the option to its value, so the caller's
// next step goes past both. Without a match it must stay put, so that the same argument can be
// tried against other options.
TEST(Options, IsOptionWithArgMovesOntoTheValue) {
    ArgumentVector arguments({u"/NODE", u"1", u"/min"});
    int position = 1;
    EXPECT_TRUE(is_option_with_arg(arguments.pointers.data(), &position, u"/node"));
    EXPECT_EQ(position, 2);
    position = 3;
    EXPECT_FALSE(is_option_with_arg(arguments.pointers.data(), &position, u"/node"));
    EXPECT_EQ(position, 3);
}

// Every error in the options ends the process with the usage text.
TEST(OptionsDeathTest, ErrorsEndWithTheUsageText) {
    // Covers options whose value is missing, machine names that are unknown, empty or have a
    // trailing blank, and words that only share a beginning with an option: /wa and /waiting are
    // not /wait. An error after a good option still ends the process.
    const std::vector<std::vector<std::u16string>> rows = {
        {u"/?"},
        {u"/min", u"/?", u"app"},
        {u"/d"},
        {u"/D"},
        {u"/node"},
        {u"/NODE"},
        {u"/affinity"},
        {u"/machine"},
        {u"/machine", u"mips"},
        {u"/machine", u""},
        {u"/machine", u"x86 "},
        {u"/unix"},
        {u"/progIDOpen"},
        {u"/progIDOpen", u"cls"},
        {u"/foo"},
        {u"/wa"},
        {u"/waiting"},
        {u"/"},
        {u"/min", u"/foo", u"app"},
        {u"/\xdcff"},
        {u"/" + std::u16string(100000, u'x')},
    };
    for (const std::vector<std::u16string> &row : rows) {
        ArgumentVector arguments(row);
        // The parse runs in a child, so the exit ends only that child and the loop goes on. The
        // argument count in the label tells apart rows that begin with the same option.
        EXPECT_EXIT(parse(arguments), ::testing::ExitedWithCode(1), "")
            << utf8_of(row.front()) << " (" << row.size() << " arguments)";
    }
}

} // namespace
