// Which files are batch files, how arguments reach one, and which
// arguments and script names are refused.
#include "launcher/batch_route.h"

#include <gtest/gtest.h>

namespace {

TEST(BatchRoute, BatchFilesAreKnownBySuffix) {
    struct Case {
        const WCHAR *file;
        bool expected;
    };
    const Case cases[] = {
        {WIDE_LITERAL("Z:\\bin\\run.bat"), true},
        {WIDE_LITERAL("RUN.CMD"), true},
        {WIDE_LITERAL("run.Bat. . "), true},
        {WIDE_LITERAL(".bat"), true},
        {WIDE_LITERAL("run.bat1"), false},
        {WIDE_LITERAL("run.exe"), false},
        {WIDE_LITERAL("bat"), false},
        {WIDE_LITERAL(""), false},
        {WIDE_LITERAL("run.bat\\"), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(is_batch_file(c.file), c.expected);
    }
}

// A class name is looked at first and settles the answer: run.bat with txtfile gives none, and
// x.txt with batfile gives plain_arguments_only. The class must match as a whole, ignoring case,
// so batfile2 gives none. Without a class, a file that was not found gets plain_arguments_only
// even if its name ends in .bat, and only a found file is judged by its suffix.
TEST(BatchRoute, TheFileThatWillRunDecides) {
    struct Case {
        const WCHAR *file;
        bool found;
        const WCHAR *class_name;
        BatchHandling expected;
    };
    constexpr BatchHandling NONE = BatchHandling::none;
    constexpr BatchHandling INTERPRETER = BatchHandling::interpreter;
    constexpr BatchHandling PLAIN_ONLY = BatchHandling::plain_arguments_only;
    const Case cases[] = {
        {WIDE_LITERAL("Z:\\bin\\run.bat"), true, nullptr, INTERPRETER},
        {WIDE_LITERAL("Z:\\bin\\RUN.CMD."), true, nullptr, INTERPRETER},
        {WIDE_LITERAL("Z:\\doc\\x.txt"), true, nullptr, NONE},
        // A name the search missed: the shell may still find a batch file.
        {WIDE_LITERAL("run"), false, nullptr, PLAIN_ONLY},
        {WIDE_LITERAL("run.bat"), false, nullptr, PLAIN_ONLY},
        // What a shortcut starts is inside it.
        {WIDE_LITERAL("Z:\\links\\run.lnk"), true, nullptr, PLAIN_ONLY},
        {WIDE_LITERAL("Z:\\links\\RUN.LNK "), true, nullptr, PLAIN_ONLY},
        // A class decides, whatever the file.
        {WIDE_LITERAL("Z:\\doc\\x.txt"), true, WIDE_LITERAL("batfile"), PLAIN_ONLY},
        {WIDE_LITERAL("Z:\\doc\\x.txt"), false, WIDE_LITERAL("CmdFile"), PLAIN_ONLY},
        {WIDE_LITERAL("Z:\\bin\\run.bat"), true, WIDE_LITERAL("txtfile"), NONE},
        {WIDE_LITERAL("x"), false, WIDE_LITERAL("batfile2"), NONE},
    };
    for (const Case &c : cases) {
        // The loop variable is a reference into the table, so the pointer difference is the row's
        // index; a copy would make it meaningless.
        EXPECT_EQ(batch_handling(c.file, c.found, c.class_name), c.expected)
            << "case " << &c - cases;
    }
}

// Blanks, a trailing backslash and the empty argument are accepted, because ordinary quoting
// carries them. Refused are the quote, the percent sign, the caret, the operators, the exclamation
// mark and line ends. One such unit is enough, so 100% fails without naming a variable.
TEST(BatchRoute, OnlyArgumentsTheInterpreterReadsUnchangedArePlain) {
    struct Case {
        const WCHAR *argument;
        bool expected;
    };
    const Case cases[] = {
        {WIDE_LITERAL(""), true},
        {WIDE_LITERAL("a b\tc"), true},
        {WIDE_LITERAL("C:\\my dir\\"), true},
        {WIDE_LITERAL("(x),;=~@#$*+-./:?_"), true},
        {WIDE_LITERAL("\u00e9t\u00e9"), true},
        {WIDE_LITERAL("a\"b"), false},
        {WIDE_LITERAL("100%"), false},
        {WIDE_LITERAL("a^b"), false},
        {WIDE_LITERAL("a&b"), false},
        {WIDE_LITERAL("a|b"), false},
        {WIDE_LITERAL("a<b"), false},
        {WIDE_LITERAL("a>b"), false},
        {WIDE_LITERAL("!x!"), false},
        {WIDE_LITERAL("a\rb"), false},
        {WIDE_LITERAL("a\nb"), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(is_plain_argument(c.argument), c.expected) << "case " << &c - cases;
    }
}

// Quotes around the name do not stop percent expansion, so even a single percent sign is refused,
// and a quote inside the name would end the quoted part early.
TEST(BatchRoute, AScriptNameThatTheInterpreterWouldChangeIsRefused) {
    struct Case {
        const WCHAR *script;
        bool expected;
    };
    const Case cases[] = {
        {WIDE_LITERAL("Z:\\my bin\\run.bat"), true},
        // Inside quotes, with delayed expansion off, these are plain.
        {WIDE_LITERAL("Z:\\a&b^c!d\\run.bat"), true},
        {WIDE_LITERAL("Z:\\100%\\run.bat"), false},
        {WIDE_LITERAL("Z:\\%PATH%.cmd"), false},
        {WIDE_LITERAL("Z:\\a\"b.bat"), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(batch_script_is_safe(c.script), c.expected) << "case " << &c - cases;
    }
}

} // namespace
