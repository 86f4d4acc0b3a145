// What the built command prints for its user, in every language of the
// message table, on a pipe and on a terminal.
#include "platform/linux/console/messages.h"
#include "platform/linux/text/utf.h"
#include "tests/e2e/desktop.h"
#include "tests/e2e/other_user.h"
#include "tests/support/message_texts.h"
#include "tests/support/run.h"
#include "tests/support/terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

const char *const MISSING_PROGRAM = "tovik_no_such_program";

RunOptions in_locale(const std::string &locale, const std::string &cwd) {
    RunOptions options;
    options.set_env["LANG"] = locale;
    options.unset_env = {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANGUAGE", "ZAROZAZUD"};
    options.cwd = cwd;
    return options;
}

// Runs tovik with its standard output on a raw terminal; what it wrote.
std::string run_on_terminal(const std::vector<std::string> &arguments, const std::string &locale);

// The reason after ": " that the command shows in the table `langid` for
// `error` and `file`, from the generated table itself.
std::string reason_in(WORD langid, DWORD error, const std::string &file) {
    std::u16string text = table_system_text(langid, error);
    EXPECT_NE(text, u"") << langid << " " << error;
    return bytes_from_utf16(expand_first_insert(text, utf16_from_bytes(file).c_str()));
}

// What the command prints for MISSING_PROGRAM in the table `langid`.
std::string failure_in(WORD langid) {
    return utf8_of(table_text(langid, 103)) + ": " +
           reason_in(langid, ERROR_FILE_NOT_FOUND, MISSING_PROGRAM) + "\n";
}

// A name's control characters would be obeyed by the terminal: the message
// shows each of them, raw or as a byte of a name that is not UTF-8, in a
// visible form, on a pipe as on a terminal.
TEST(Messages, ControlCharactersOfANameAreShownEscaped) {
    ScratchFolder scratch;
    struct Row {
        std::string name;
        std::string shown;
    };
    const Row rows[] = {
        {"a\x1b]0;title\x07"
         "b",
         "a<1B>]0;title<07>b"},
        {"c\x1b[2J\rd\te\nf", "c<1B>[2J<0D>d<09>e<0A>f"},
        {"del\x7f", "del<7F>"},
        {"c1\xc2\x9b"
         "31m",
         "c1<9B>31m"},
        {"byte\x9b"
         "31m\xff",
         "byte<9B>31m\xff"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    const std::string message_103 = utf8_of(table_text(LANGID_ENGLISH_US, 103)) + ": ";
    for (const Row &row : rows) {
        std::string expected = message_103 + "The file " + row.shown + " cannot be found.\n";
        RunResult run = run_tovik({row.name}, in_locale("en_US.UTF-8", scratch.path()));
        EXPECT_EQ(run.exit_code, 1) << row.shown;
        EXPECT_EQ(run.out, expected) << row.shown;
        EXPECT_EQ(run_on_terminal({row.name}, "en_US.UTF-8"), expected) << row.shown;
    }
}

// The characters of the tables that a single-byte codeset lacks and that
// are written as another: quotation marks, and a letter without its marks.
const std::map<char16_t, char> BEST_FITS = {
    {u'„', '"'}, {u'“', '"'}, {u'”', '"'}, {u'’', '\''}, {u'ë', 'e'},
};

// `text` in `codeset` as the system's own conversion writes it, each
// character the codeset lacks as its best fit, else '?'.
std::string in_codeset(const std::u16string &text, const char *codeset) {
    if (std::string_view(codeset) == "UTF-8") {
        return utf8_of(text);
    }
    iconv_t conversion = iconv_open(codeset, "UTF-8");
    EXPECT_NE(conversion, reinterpret_cast<iconv_t>(-1)) << codeset;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t units = is_high_surrogate(text[i]) && i + 1 < text.size() ? 2 : 1;
        std::string character = utf8_of(text.substr(i, units));
        i += units - 1;
        char converted[8];
        char *in = character.data();
        char *out = converted;
        std::size_t in_left = character.size();
        std::size_t out_left = sizeof converted;
        if (iconv(conversion, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1)) {
            bytes.append(converted, out);
        } else {
            auto fit = BEST_FITS.find(text[i]);
            bytes += units == 1 && fit != BEST_FITS.end() ? fit->second : '?';
        }
    }
    iconv_close(conversion);
    return bytes;
}

// The locale's codeset, named by LC_ALL, LC_CTYPE or LANG in that order, is
// what the command writes, to a pipe as to a terminal: what it lacks is its
// best fit, else '?'. A name's bytes that are not UTF-8 are written back as
// they are wherever the codeset has bytes above ASCII.
TEST(Messages, WrittenInTheLocalesCodeset) {
    ScratchFolder scratch;
    struct Row {
        std::map<std::string, std::string> set_env;
        std::string name;
        WORD langid;
        const char *codeset;
        std::string shown_name;
    };
    const Row rows[] = {
        {{{"LANG", "de_DE.ISO-8859-1"}},
         "gr\xc3\xbcn\xe2\x82\xac\xe9",
         0x0007,
         "ISO-8859-1",
         "gr\xfcn?\xe9"},
        {{{"LANG", "fr_FR.utf8"}, {"LC_CTYPE", "de_DE.iso88591"}},
         "\xc3\xa4",
         0x000c,
         "ISO-8859-1",
         "\xe4"},
        {{{"LANG", "de_DE.ISO-8859-15@euro"}},
         "\xe2\x82\xac\xc2\xa4\xc5\xa0",
         0x0007,
         "ISO-8859-15",
         "\xa4?\xa6"},
        {{{"LANG", "fi_FI.ISO-8859-15"}},
         "\xe2\x80\x9dx\xe2\x80\x9d",
         0x000b,
         "ISO-8859-15",
         "\"x\""},
        {{{"LANG", "ru_RU.KOI8-R"}},
         "\xd1\x84\xc3\xa9",
         0x0019,
         "KOI8-R",
         "\xc6"
         "e"},
        {{{"LANG", "ru_RU.CP1251"}}, "\xd1\x84\xf0", 0x0019, "CP1251", "\xf4\xf0"},
        {{{"LANG", "ru_RU.ISO-8859-5"}}, "x", 0x0019, "ISO-8859-5", "x"},
        {{{"LANG", "uk_UA.KOI8-U"}}, "x", 0x0022, "KOI8-U", "x"},
        {{{"LANG", "pl_PL.ISO-8859-2"}}, "\xc5\x82\xc3\xb6", 0x0015, "ISO-8859-2", "\xb3\xf6"},
        {{{"LANG", "hu_HU.ISO-8859-2"}}, "x", 0x000e, "ISO-8859-2", "x"},
        {{{"LANG", "tr_TR.ISO-8859-9"}}, "x", 0x001f, "ISO-8859-9", "x"},
        {{{"LANG", "lt_LT.ISO-8859-13"}}, "x", 0x0027, "ISO-8859-13", "x"},
        {{{"LANG", "ar_EG.ISO-8859-6"}}, "x", 0x0001, "ISO-8859-6", "x"},
        {{{"LANG", "nl_NL.ANSI_X3.4-1968"}}, "x", 0x0013, "ASCII", "x"},
        {{{"LC_ALL", "C"}}, "caf\xc3\xa9\xe9", LANGID_ENGLISH_US, "ASCII", "cafe?"},
        {{{"LC_ALL", "C.UTF-8"}}, "caf\xc3\xa9\xe9", LANGID_ENGLISH_US, "UTF-8", "caf\xc3\xa9\xe9"},
        // A codeset without a table here, or one that cannot hold the
        // language's letters: English, never a line of '?'.
        {{{"LANG", "ja_JP.EUC-JP"}}, "x", LANGID_ENGLISH_US, "ASCII", "x"},
        {{{"LANG", "ja_JP.SJIS"}}, "x", LANGID_ENGLISH_US, "ASCII", "x"},
        {{{"LANG", "ko_KR.EUC-KR"}}, "x", LANGID_ENGLISH_US, "ASCII", "x"},
        {{{"LANG", "zh_CN.GB18030"}}, "x", LANGID_ENGLISH_US, "ASCII", "x"},
        {{{"LANG", "zh_CN.GBK"}}, "x", LANGID_ENGLISH_US, "ASCII", "x"},
        {{{"LANG", "zh_TW.BIG5"}}, "x", LANGID_ENGLISH_US, "ASCII", "x"},
        {{{"LANG", "ja_JP.ISO-8859-1"}}, "x", LANGID_ENGLISH_US, "ISO-8859-1", "x"},
        {{{"LANG", "uk_UA.KOI8-R"}}, "x", LANGID_ENGLISH_US, "KOI8-R", "x"},
        {{{"LANG", "ru_RU"}}, "x", LANGID_ENGLISH_US, "ASCII", "x"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_CTYPE", "POSIX"}}, "x", LANGID_ENGLISH_US, "ASCII", "x"},
        {{{"LANG", "ru_RU.UTF-8"}, {"LC_CTYPE", "de_DE.ISO-8859-1"}},
         "x",
         LANGID_ENGLISH_US,
         "ISO-8859-1",
         "x"},
    };
    for (const Row &row : rows) {
        RunOptions options = in_locale("C", scratch.path());
        options.unset_env.push_back("LC_CTYPE");
        options.unset_env.push_back("LANG");
        for (const auto &[name, value] : row.set_env) {
            options.set_env[name] = value;
        }
        std::string where = row.set_env.begin()->second;
        std::string reason =
            in_codeset(table_system_text(row.langid, ERROR_FILE_NOT_FOUND), row.codeset);
        reason.replace(reason.find("%1"), 2, row.shown_name);
        RunResult run = run_tovik({row.name}, options);
        EXPECT_EQ(run.exit_code, 1) << where;
        EXPECT_EQ(run.out,
                  in_codeset(table_text(row.langid, 103), row.codeset) + ": " + reason + "\n")
            << where;
        EXPECT_EQ(run.out.find("???"), std::string::npos) << where;
    }
    EXPECT_EQ(run_on_terminal({"/?"}, "de_DE.ISO-8859-1"),
              in_codeset(table_text(0x0007, 101), "ISO-8859-1"));
    EXPECT_EQ(run_on_terminal({"/?"}, "ru_RU.KOI8-R"),
              in_codeset(table_text(0x0019, 101), "KOI8-R"));
    EXPECT_EQ(run_on_terminal({"/?"}, "ja_JP.EUC-JP"), utf8_of(table_text(LANGID_ENGLISH_US, 101)));
}

// A working directory that cannot be entered fails the launch on every
// route, and the message names it, not the file.
TEST(Messages, AWorkingDirectoryThatCannotBeEnteredIsTheReasonOnEveryRoute) {
    ScratchFolder scratch;
    std::string root = scratch.path();
    std::filesystem::permissions(root, std::filesystem::perms::all);
    install_desktop(root, {}, {});
    write_file(root + "/notes.txt", "text\n");
    std::filesystem::create_directory(root + "/locked");
    std::filesystem::permissions(root + "/locked", std::filesystem::perms::none);
    RunOptions options = in_locale("en_US.UTF-8", root);
    use_desktop_below(root, options);
    options.unset_env.push_back("DISPLAY");
    options.unset_env.push_back("WAYLAND_DISPLAY");
    const std::string message_103 = utf8_of(table_text(LANGID_ENGLISH_US, 103)) + ": ";
    const std::string missing = windows_form(root + "/missing");
    // Root enters every folder.
    OtherUser user(root);
    const std::vector<std::vector<std::string>> targets = {
        {"true"}, {"/unix", "/usr/bin/true"}, {"notes.txt"}, {"https://example.invalid/x"}, {},
    };
    for (const std::vector<std::string> &target : targets) {
        std::string where = target.empty() ? "(no target)" : target.back();
        auto run_in = [&](const std::string &directory, bool as_other_user) {
            std::vector<std::string> argv{TOVIK_BINARY, "/d", directory};
            if (as_other_user && geteuid() == 0) {
                argv = user.runner();
                argv.insert(argv.end(), {user.tovik(), "/d", directory});
            }
            argv.insert(argv.end(), target.begin(), target.end());
            return run_command(argv, options);
        };
        RunResult run = run_in(missing, false);
        EXPECT_EQ(run.exit_code, 1) << where;
        EXPECT_EQ(run.out, message_103 + "The path " + missing + " cannot be found.\n") << where;
        run = run_in("missing", false);
        EXPECT_EQ(run.out, message_103 + "The path missing cannot be found.\n") << where;
        run = run_in(windows_form(root + "/notes.txt"), false);
        EXPECT_EQ(run.out,
                  message_103 + windows_form(root + "/notes.txt") + " is not a directory.\n")
            << where;
        run = run_in(windows_form(root + "/locked"), true);
        EXPECT_EQ(run.out,
                  message_103 + "Access to " + windows_form(root + "/locked") + " is denied.\n")
            << where;
    }
}

// A handler that is set but cannot start (a script whose interpreter is
// missing, or one that needs a terminal that there is none of) is not a
// missing association; the reason is in the message's language.
TEST(Messages, AHandlerThatCannotStartIsNotNoApplication) {
    ScratchFolder scratch;
    std::string root = scratch.path();
    std::string probe = PROBE_BINARY;
    write_file(root + "/editor", "#!" + root + "/no-such-interpreter\n", 0755);
    install_desktop(root,
                    {{"tovik-missing", root + "/editor %f", "text/plain;"},
                     {"tovik-terminal", probe + " %f\nTerminal=true", "text/plain;"}},
                    {"text/plain=tovik-missing.desktop"});
    write_file(root + "/doc.txt", "text\n");
    const std::string document = windows_form(root + "/doc.txt");
    for (const char *handler : {"tovik-missing", "tovik-terminal"}) {
        write_file(root + "/config/mimeapps.list",
                   "[Default Applications]\ntext/plain=" + std::string(handler) + ".desktop\n");
        for (WORD langid : {LANGID_ENGLISH_US, WORD{0x0007}}) {
            RunOptions options =
                in_locale(langid == LANGID_ENGLISH_US ? "en_US.UTF-8" : "de_DE.UTF-8", root);
            use_desktop_below(root, options);
            options.set_env["PATH"] = root + "/none";
            for (const std::vector<std::string> &target :
                 {std::vector<std::string>{"doc.txt"}, {"/wait", "doc.txt"}}) {
                RunResult run = run_tovik(target, options);
                EXPECT_EQ(run.exit_code, 1) << handler;
                EXPECT_EQ(run.out, utf8_of(table_text(langid, 103)) + ": " +
                                       reason_in(langid, ERROR_EXE_MARKED_INVALID, document) + "\n")
                    << handler << " " << langid;
            }
        }
    }
}

// The library drops an entry whose program is not installed; the entry is
// still the one set for the type, or named, and it cannot start. A default
// that names no installed entry is none.
TEST(Messages, AnEntryWhoseProgramIsMissingIsSetButCannotStart) {
    ScratchFolder scratch;
    std::string root = scratch.path();
    install_desktop(root,
                    {{"tovik-uninstalled", root + "/no-such-program %u",
                      "text/plain;x-scheme-handler/tovik-test;"}},
                    {});
    write_file(root + "/doc.txt", "text\n");
    const std::string document = windows_form(root + "/doc.txt");
    struct Row {
        std::string list; // below the configuration folder
        std::string defaults;
        std::vector<std::string> arguments;
        DWORD error;
    };
    const std::string set = "[Default Applications]\ntext/plain=tovik-uninstalled.desktop\n";
    const Row rows[] = {
        {"mimeapps.list", set, {"doc.txt"}, ERROR_EXE_MARKED_INVALID},
        {"mimeapps.list",
         "[Added Associations]\ntext/plain=tovik-uninstalled.desktop\n"
         "[Default Applications]\ntext/plain = tovik-gone.desktop;tovik-uninstalled.desktop;\n",
         {"/wait", "doc.txt"},
         ERROR_EXE_MARKED_INVALID},
        {"tovik-mimeapps.list", set, {"doc.txt"}, ERROR_EXE_MARKED_INVALID},
        {"mimeapps.list", "", {"doc.txt"}, ERROR_NO_ASSOCIATION},
        {"mimeapps.list",
         "[Added Associations]\ntext/plain=tovik-uninstalled.desktop\n",
         {"doc.txt"},
         ERROR_NO_ASSOCIATION},
        {"mimeapps.list",
         "[Default Applications]\ntext/plain=tovik-gone.desktop\n",
         {"doc.txt"},
         ERROR_NO_ASSOCIATION},
        {"absent-mimeapps.list", set, {"doc.txt"}, ERROR_NO_ASSOCIATION},
        {"mimeapps.list",
         "",
         {"/ProgIDOpen", "tovik-uninstalled", "doc.txt"},
         ERROR_EXE_MARKED_INVALID},
        {"mimeapps.list", "", {"/ProgIDOpen", "tovik-gone", "doc.txt"}, ERROR_NO_ASSOCIATION},
        {"mimeapps.list",
         "[Default Applications]\nx-scheme-handler/tovik-test=tovik-uninstalled.desktop\n",
         {"tovik-test:place"},
         ERROR_EXE_MARKED_INVALID},
    };
    for (const Row &row : rows) {
        std::filesystem::remove_all(root + "/config");
        std::filesystem::create_directories(root + "/config");
        write_file(root + "/config/" + row.list, row.defaults);
        for (WORD langid : {LANGID_ENGLISH_US, WORD{0x0007}}) {
            RunOptions options =
                in_locale(langid == LANGID_ENGLISH_US ? "en_US.UTF-8" : "de_DE.UTF-8", root);
            use_desktop_below(root, options);
            options.set_env["PATH"] = root + "/none";
            options.set_env["XDG_CURRENT_DESKTOP"] = "Tovik:Other";
            std::erase(options.unset_env, "XDG_CURRENT_DESKTOP");
            RunResult run = run_tovik(row.arguments, options);
            EXPECT_EQ(run.exit_code, 1) << row.defaults;
            EXPECT_EQ(
                run.out,
                utf8_of(table_text(langid, 103)) + ": " +
                    reason_in(langid, row.error,
                              row.arguments.back() == "doc.txt" ? document : row.arguments.back()) +
                    "\n")
                << row.list << "\n"
                << row.defaults << langid;
        }
    }
}

// A machine forced by /machine that the image is not built for is named as
// the cause; the image itself runs here.
TEST(Messages, AForcedMachineThatTheImageIsNotBuiltForIsTheCause) {
    ScratchFolder scratch;
    const std::string program = windows_form("/usr/bin/true");
    for (WORD langid : {LANGID_ENGLISH_US, WORD{0x0011}}) {
        const char *locale = langid == LANGID_ENGLISH_US ? "en_US.UTF-8" : "ja_JP.UTF-8";
        const RunOptions options = in_locale(locale, scratch.path());
        for (const char *machine : {"arm64", "x86", "arm"}) {
            RunResult run = run_tovik({"/machine", machine, program}, options);
            EXPECT_EQ(run.exit_code, 1) << machine;
            EXPECT_EQ(run.out, utf8_of(table_text(langid, 103)) + ": " +
                                   reason_in(langid, ERROR_IMAGE_MACHINE_TYPE_MISMATCH, program) +
                                   "\n")
                << machine << " " << langid;
        }
        EXPECT_EQ(run_tovik({"/machine", "amd64", program}, options).exit_code, 0);
    }
}

// Every locale that a table names reaches that table.
TEST(Messages, UsageInEveryLanguageByEachOfItsLocales) {
    ScratchFolder scratch;
    for (const LocaleLangid &row : every_tables_locales()) {
        const RunOptions options = in_locale(row.locale, scratch.path());
        RunResult run = run_tovik({"/?"}, options);
        EXPECT_EQ(run.exit_code, 1) << row.locale;
        EXPECT_EQ(run.out, utf8_of(table_text(row.langid, 101))) << row.locale;
        EXPECT_EQ(run.err, "") << row.locale;
        EXPECT_EQ(run_tovik({MISSING_PROGRAM}, options).out, failure_in(row.langid)) << row.locale;
    }
}

// Each failure a user meets most, on both routes, in every language: the
// message and the reason come from the same table, and the reason is the
// English one exactly where the message is.
TEST(Messages, FailuresInEveryLanguage) {
    ScratchFolder scratch;
    std::string root = scratch.path();
    install_desktop(root, {}, {});
    write_file(root + "/doc.orphan", "text\n");
    // A script whose interpreter is a directory cannot be executed.
    write_file(root + "/no-interpreter", "#!" + root + "\n", 0755);
    struct Case {
        std::string target;
        DWORD error;
        std::string insert;
    };
    const Case cases[] = {
        {MISSING_PROGRAM, ERROR_FILE_NOT_FOUND, MISSING_PROGRAM},
        {"no_such_dir/prog", ERROR_PATH_NOT_FOUND, "no_such_dir/prog"},
        // Found in the current directory by the empty suffix piece.
        {"no-interpreter", ERROR_ACCESS_DENIED, windows_form(root + "/no-interpreter")},
        {"doc.orphan", ERROR_NO_ASSOCIATION, windows_form(root + "/doc.orphan")},
    };
    const std::string english_103 = utf8_of(table_text(LANGID_ENGLISH_US, 103));
    for (const LocaleLangid &row : locales_of_every_table()) {
        RunOptions options = in_locale(row.locale, root);
        use_desktop_below(root, options);
        const std::string message = utf8_of(table_text(row.langid, 103));
        for (const Case &failure : cases) {
            RunResult run = run_tovik({failure.target}, options);
            std::string reason = reason_in(row.langid, failure.error, failure.insert);
            std::string english = reason_in(LANGID_ENGLISH_US, failure.error, failure.insert);
            std::string where = std::string(row.locale) + " " + failure.target;
            EXPECT_EQ(run.exit_code, 1) << where;
            EXPECT_EQ(run.out, message + ": " + reason + "\n") << where;
            EXPECT_TRUE(run.out.ends_with("\n") && !run.out.ends_with("\n\n")) << where;
            EXPECT_EQ(reason == english, message == english_103) << where;
            EXPECT_EQ(run.err, "") << where;
        }
    }
}

TEST(Messages, LocaleVariablesInOrder) {
    struct Row {
        std::map<std::string, std::string> set_env;
        WORD langid;
    };
    const Row rows[] = {
        // LANGUAGE, a list, first unless the locale is exactly C or POSIX
        {{{"LANGUAGE", "sv:de"}, {"LANG", "fr_FR.UTF-8"}}, 0x001d},
        {{{"LANGUAGE", "xx:pt_BR:de"}, {"LC_ALL", "fr_FR.UTF-8"}}, 0x0416},
        {{{"LANGUAGE", ":nn_NO"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, 0x0414},
        {{{"LANGUAGE", "xx_YY:yy"}, {"LANG", "fr_FR.UTF-8"}}, 0x0409},
        {{{"LANGUAGE", ""}, {"LANG", "fr_FR.UTF-8"}}, 0x000c},
        {{{"LANGUAGE", "de"}, {"LANG", "C"}}, 0x0409},
        {{{"LANGUAGE", "de"}, {"LC_ALL", "POSIX"}, {"LANG", "fr_FR.UTF-8"}}, 0x0409},
        {{{"LANGUAGE", "de"}, {"LANG", "C.UTF-8"}}, 0x0007},
        {{{"LANGUAGE", "ja:de"}, {"LC_ALL", "C.UTF-8"}}, 0x0011},
        {{{"LANGUAGE", "de"}, {"LC_ALL", "POSIX.UTF-8"}}, 0x0007},
        {{{"LANGUAGE", "de"}}, 0x0409},
        // the nearest table of a regional language
        {{{"LANG", "nn_NO.UTF-8"}}, 0x0414},
        {{{"LANG", "zh_SG.UTF-8"}}, 0x0804},
        {{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}, {"LANG", "ja_JP"}}, 0x000c},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "de_AT.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, 0x0007},
        {{{"LANG", "pt_BR.UTF-8"}}, 0x0416},
        {{{"LANG", "xx_YY.UTF-8"}}, 0x0409},
        {{}, 0x0409},
    };
    for (const Row &row : rows) {
        RunOptions options;
        options.unset_env = {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG", "LANGUAGE"};
        options.set_env = row.set_env;
        // Message 103, as many tables carry the English usage text.
        RunResult run = run_tovik({MISSING_PROGRAM}, options);
        EXPECT_EQ(run.out, failure_in(row.langid))
            << row.set_env.begin()->first << "=" << row.set_env.begin()->second;
    }
}

// Runs tovik with its standard output on a raw terminal; what it wrote.
std::string run_on_terminal(const std::vector<std::string> &arguments, const std::string &locale) {
    auto [master, slave] = open_raw_terminal();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, slave, STDOUT_FILENO);
    std::vector<std::string> strings = {TOVIK_BINARY};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv = pointers(strings);
    std::vector<std::string> variables = {std::string("LANG=") + locale, "PATH=/usr/bin:/bin"};
    std::vector<char *> envp = pointers(variables);
    pid_t child = 0;
    EXPECT_EQ(posix_spawn(&child, TOVIK_BINARY, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(slave);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    // Once the child has ended, every byte it wrote is waiting.
    std::string out = pending_bytes(master);
    close(master);
    return out;
}

TEST(Messages, OnATerminalTheSameBytes) {
    struct Row {
        const char *locale;
        WORD langid;
    };
    const Row rows[] = {{"ja_JP.UTF-8", 0x0011}, {"uk_UA.UTF-8", 0x0022}, {"C", 0x0409}};
    for (const Row &row : rows) {
        EXPECT_EQ(run_on_terminal({"/?"}, row.locale), utf8_of(table_text(row.langid, 101)))
            << row.locale;
    }
    EXPECT_EQ(run_on_terminal({MISSING_PROGRAM}, "de_DE.UTF-8"),
              utf8_of(table_text(0x0007, 103)) + ": " +
                  reason_in(0x0007, ERROR_FILE_NOT_FOUND, MISSING_PROGRAM) + "\n");
}

} // namespace
