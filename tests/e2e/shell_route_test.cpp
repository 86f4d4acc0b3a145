// The shell route on real runs: documents and URLs open in the desktop's
// default applications, made the probe by a temporary XDG configuration.
#include "tests/e2e/desktop.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

namespace {

const std::string NO_ASSOCIATION = "No application is set to open ";
const std::string OR_FAILED = ".\n";

// The Z:\ form of an absolute Unix path.
class ShellRoute : public ::testing::Test {
  protected:
    ScratchFolder scratch;
    std::string root = scratch.path();
    std::string report = root + "/report";
    RunOptions options;

    void SetUp() override {
        std::filesystem::create_directories(root + "/folder");
        std::string probe = PROBE_BINARY;
        install_desktop(root,
                        {{"tovik-probe", probe + " %f", "text/plain;inode/directory;"},
                         {"tovik-url", probe + " --url %u", "x-scheme-handler/tovikprobe;"},
                         {"tovik-class", probe + " --class %f", ""},
                         {"tovik-mail", probe + " --mail %u",
                          "x-scheme-handler/mailto;x-scheme-handler/magnet;"}},
                        {"text/plain=tovik-probe.desktop", "inode/directory=tovik-probe.desktop",
                         "x-scheme-handler/tovikprobe=tovik-url.desktop",
                         "x-scheme-handler/mailto=tovik-mail.desktop",
                         "x-scheme-handler/magnet=tovik-mail.desktop"});
        write_file(root + "/doc.txt", "text\n");
        write_file(root + "/mail:to.txt", "text\n");
        write_file(root + "/doc.orphan", "text\n");
        // as every file on a FAT, NTFS or SMB mount
        write_file(root + "/executable.txt", "text\n", 0755);
        options.cwd = root;
        options.set_env = {{"PROBE_REPORT", report}, {"LC_ALL", "C"}};
        options.unset_env = {"PATHEXT", "LANG", "LC_MESSAGES"};
        use_desktop_below(root, options);
        options.timeout_ms = 10000;
    }

    // The arguments the probe was started with, after its own name.
    std::vector<std::string> handler_arguments() {
        EXPECT_TRUE(wait_for_file(report)) << "no handler was started";
        if (!file_exists(report)) {
            return {};
        }
        std::vector<std::string> args = read_probe_report(report).args;
        return std::vector<std::string>(args.begin() + 1, args.end());
    }

    // A script that starts the probe with a marker before its own arguments.
    void write_script(const std::string &path, const std::string &marker) {
        write_file(path,
                   "#!/bin/sh\nexec " + std::string(PROBE_BINARY) + " " + marker + " \"$@\"\n",
                   0755);
    }
};

// What each open hands the handler. A document reaches the default
// handler as one absolute path, without the parameters: a desktop
// application takes files. A script starts directly with its parameters.
TEST_F(ShellRoute, EachOpenHandsTheHandlerWhatItTakes) {
    std::string folder = root + "/folder";
    write_file(folder + "/inside.txt", "text\n");
    std::string sub = root + "/elsewhere/sub";
    std::filesystem::create_directories(sub);
    write_file(sub + "/x.txt", "text\n");
    write_file(sub + "/x.orphan", "text\n");
    write_script(sub + "/x.sh", "script");
    write_script(root + "/script", "script");
    write_script(root + "/run.bat", "batch");
    write_script(root + "/fake-shell", "shell");
    const std::map<std::string, std::string> opt_out{{"NoDefaultCurrentDirectoryInExePath", ""}};
    const std::vector<std::string> retry{"/d", root + "/elsewhere", "sub/x"};
    auto pathext = [](const std::string &value) {
        return std::map<std::string, std::string>{{"PATHEXT", value}};
    };
    struct Case {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"doc.txt", "-ignored"}, {}, {root + "/doc.txt"}},
        {{windows_form(root + "/doc.txt"), "-ignored"}, {}, {root + "/doc.txt"}},
        {{"file://" + root + "/doc.txt", "-ignored"}, {}, {root + "/doc.txt"}},
        {{"folder", "-ignored"}, {}, {root + "/folder"}},
        {{"tovikprobe://a/b?c", "-ignored"}, {}, {"--url", "tovikprobe://a/b?c"}},
        // a scheme without "//" is a URL too, unless a file has that name
        {{"mailto:someone@example.org", "-ignored"}, {}, {"--mail", "mailto:someone@example.org"}},
        {{"MailTo:someone@example.org", "-ignored"}, {}, {"--mail", "MailTo:someone@example.org"}},
        {{"magnet:?xt=urn:btih:0123", "-ignored"}, {}, {"--mail", "magnet:?xt=urn:btih:0123"}},
        {{"mail:to.txt", "-ignored"}, {}, {root + "/mail:to.txt"}},
        // the execute bit alone makes no program
        {{"executable.txt", "-ignored"}, {}, {root + "/executable.txt"}},
        {{"script", "a", "b c", "-v", "\"q\""}, {}, {"script", "a", "b c", "-v", "\"q\""}},
        // No interpreter reads batch files here: one named so is a script
        // like any other, and what the interpreter would read as commands
        // reaches it as data.
        {{"run.bat", "a&b", "%PATH%", "x|y"}, {}, {"batch", "a&b", "%PATH%", "x|y"}},
        // the command interpreter is the user's shell
        {{"cmd.exe", "x"}, {{"SHELL", root + "/fake-shell"}}, {"shell", "x"}},
        // NoDefaultCurrentDirectoryInExePath keeps programs named bare out
        // of the working directory (tests/e2e/current_directory_test.cpp); a
        // document there still opens, in the current folder or that of /d.
        {{"doc.txt"}, opt_out, {root + "/doc.txt"}},
        {{"/d", folder, "inside.txt"}, opt_out, {folder + "/inside.txt"}},
        // The name is relative to the working directory of /d, which the
        // program search does not read, so only the shell's own retry can
        // find x with a suffix there: the first candidate that opens.
        {retry, pathext(".none;.txt"), {sub + "/x.txt"}},
        {retry, pathext(".orphan;.txt"), {sub + "/x.txt"}},
        {retry, pathext(";;.txt;"), {sub + "/x.txt"}},
        {retry, pathext(".txt;.sh"), {sub + "/x.txt"}},
        {retry, pathext(".sh;.txt"), {"script"}},
        {retry, pathext(".txt"), {sub + "/x.txt"}}, // one entry, no separator
        // a class names the application entry that opens
        {{"/progIDOpen", "tovik-class", root + "/doc.orphan"},
         {},
         {"--class", root + "/doc.orphan"}},
        {{"/progIDOpen", "tovik-class.desktop", "doc.txt"}, {}, {"--class", root + "/doc.txt"}},
    };
    for (const Case &c : cases) {
        std::filesystem::remove(report);
        RunOptions run = options;
        for (const auto &[variable, value] : c.environment) {
            run.set_env[variable] = value;
        }
        std::string label = c.arguments.front() + " " + c.arguments.back();
        for (const auto &[variable, value] : c.environment) {
            label += " " + variable + "=" + value;
        }
        RunResult result = run_tovik(c.arguments, run);
        EXPECT_EQ(result.exit_code, 0) << label << "\n" << result.out;
        EXPECT_EQ(handler_arguments(), c.expected) << label;
    }
}

// Runs the command with `arguments` in a user namespace whose own
// binfmt_misc holds the formats registered by `registrations` (lines for
// its register file), after the names in `disabled` are switched off;
// false where the kernel gives no such namespace a binfmt_misc of its own.
bool run_with_formats(const std::vector<std::string> &registrations,
                      const std::vector<std::string> &disabled,
                      const std::vector<std::string> &arguments, const RunOptions &options,
                      RunResult &result) {
    const std::string formats = "/proc/sys/fs/binfmt_misc";
    std::string script = "mount -t binfmt_misc none " + formats + " || exit 99";
    for (const std::string &line : registrations) {
        script += "; printf '%s\\n' '" + line + "' >" + formats + "/register || exit 98";
    }
    for (const std::string &name : disabled) {
        script += "; echo 0 >" + formats + "/" + name + " || exit 98";
    }
    std::vector<std::string> argv{"unshare",
                                  "--user",
                                  "--map-root-user",
                                  "--mount",
                                  "sh",
                                  "-c",
                                  script + "; exec \"$0\" \"$@\"",
                                  TOVIK_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    result = run_command(argv, options);
    EXPECT_NE(result.exit_code, 98) << "a format was refused";
    return result.exit_code != 99;
}

// An executable file is a program only in a format that the kernel runs:
// one registered with it claims a file by its extension or by its first
// bytes under a mask, while enabled; the program gets its parameters, a
// document only itself.
TEST_F(ShellRoute, AFormatRegisteredWithTheKernelMakesAProgram) {
    struct Case {
        std::string name;
        std::string content;
        bool program;
    };
    const std::string probe = PROBE_BINARY;
    const std::vector<std::string> registrations = {
        ":tovik-ext:E::tovikfmt::" + probe + ":",
        ":tovik-magic:M:4:TOVK::" + probe + ":",
        ":tovik-mask:M::T\\x00VK:\\xff\\x00\\xff\\xff:" + probe + ":",
        ":tovik-off:M::OFFF::" + probe + ":",
    };
    const Case cases[] = {
        // by its extension, by its bytes at offset 4, by them under a mask
        {"doc.tovikfmt", "text\n", true},
        {"magic.txt", "....TOVK\n", true},
        {"masked.txt", "TzVK\n", true},
        // the bytes elsewhere, or a format switched off: a document
        {"misplaced.txt", "xTOVK\n", false},
        {"disabled.txt", "OFFF\n", false},
    };
    for (const Case &c : cases) {
        write_file(root + "/" + c.name, c.content, 0755);
        std::filesystem::remove(report);
        RunResult result;
        if (!run_with_formats(registrations, {"tovik-off"}, {c.name, "p"}, options, result)) {
            GTEST_SKIP() << "no binfmt_misc of a user namespace's own";
        }
        EXPECT_EQ(result.out, "") << c.name;
        std::vector<std::string> expected{root + "/" + c.name};
        if (c.program) {
            expected.push_back("p");
        }
        EXPECT_EQ(handler_arguments(), expected) << c.name;
    }
}

// A relative name is looked for in the working directory, which the
// handler starts in.
TEST_F(ShellRoute, TheWorkingDirectoryHoldsRelativeNamesAndTheHandler) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> expected;
    };
    std::string folder = root + "/folder";
    write_file(folder + "/inside.txt", "text\n");
    write_script(folder + "/inside", "script");
    const Case cases[] = {
        {{"/d", folder, "inside.txt"}, {folder + "/inside.txt"}},
        {{"/d", windows_form(folder), "inside", "p"}, {"script", "p"}},
        {{"/unix", folder + "/inside.txt"}, {folder + "/inside.txt"}},
    };
    for (const Case &c : cases) {
        std::filesystem::remove(report);
        RunResult result = run_tovik(c.arguments, options);
        EXPECT_EQ(result.exit_code, 0) << c.arguments.back() << "\n" << result.out;
        EXPECT_EQ(handler_arguments(), c.expected) << c.arguments.back();
        EXPECT_EQ(read_probe_report(report).cwd, folder) << c.arguments.back();
    }
}

TEST_F(ShellRoute, AFailedOpenNamesThePlainNameWithTheFirstError) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> pathext;
        std::string out;
    };
    std::string missing = windows_form(root + "/none.txt");
    std::filesystem::create_directory(root + "/a;b");
    write_file(root + "/a;b/x.txt", "text\n");
    const Case cases[] = {
        {{"a;b/x"}, std::nullopt, "The file a;b/x cannot be found.\n"},
        {{"a;b/x"}, ";;", "The file a;b/x cannot be found.\n"},
        {{"a;b/y"}, ".sh;.txt", "The file a;b/y cannot be found.\n"},
        {{"missing"}, ".orphan;.txt", "The file missing cannot be found.\n"},
        {{missing}, std::nullopt, "The file " + missing + " cannot be found.\n"},
        {{"no/x.txt"}, std::nullopt, "The path no/x.txt cannot be found.\n"},
        // the working directory, not the document, is what cannot be found
        {{"/d", root + "/no", "doc.txt"},
         std::nullopt,
         "The path " + root + "/no cannot be found.\n"},
        {{"doc.orphan"}, ".txt", NO_ASSOCIATION + windows_form(root + "/doc.orphan") + OR_FAILED},
        // a file URL whose name would be cut at a NUL, or that names no file
        {{"file://" + root + "/doc.txt%00.orphan"},
         std::nullopt,
         "file://" + root + "/doc.txt%00.orphan is not a well-formed file name.\n"},
        {{"file:doc.txt"}, std::nullopt, "file:doc.txt is not a well-formed file name.\n"},
    };
    for (const Case &c : cases) {
        RunOptions run = options;
        if (c.pathext) {
            run.set_env["PATHEXT"] = *c.pathext;
        }
        RunResult result = run_tovik(c.arguments, run);
        EXPECT_EQ(result.exit_code, 1) << c.arguments.back();
        EXPECT_EQ(result.out, LAUNCH_FAILED + c.out) << c.arguments.back();
        EXPECT_FALSE(file_exists(report)) << c.arguments.back();
    }
}

TEST_F(ShellRoute, WaitingForAHandlerEndsWithItsExitCode) {
    options.set_env["PROBE_EXIT"] = "7";
    options.set_env["PROBE_SLEEP_MS"] = "200";
    RunResult result = run_tovik({"/wait", "doc.txt"}, options);
    EXPECT_EQ(result.exit_code, 7) << result.out;
    EXPECT_TRUE(file_exists(report));
}

TEST_F(ShellRoute, AnUnknownClassIsNoAssociation) {
    RunResult result = run_tovik({"/progIDOpen", "tovik-nothing", "doc.txt"}, options);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out,
              LAUNCH_FAILED + NO_ASSOCIATION + windows_form(root + "/doc.txt") + OR_FAILED);
}

// A path as a trace record shows it: each backslash doubled.
std::string traced_form(const std::string &unix_path) {
    std::string traced;
    for (char unit : windows_form(unix_path)) {
        traced += unit == '\\' ? std::string("\\\\") : std::string(1, unit);
    }
    return traced;
}

// A copy of the command in a folder of its own finds no opener, which is
// then what cannot be found, as the trace says where it was looked for;
// or it finds the one put beside it. An opener that cannot start, or ends
// without its report, is a failed open and no handler starts.
TEST_F(ShellRoute, AMissingOrDeadOpenerIsAFailedOpen) {
    namespace fs = std::filesystem;
    const std::string opener_missing = "The file tovik-open cannot be found.\n";
    const std::string library_missing = "A library needed to open ";
    const std::string not_taken = "The application did not take the request to open ";
    const std::string doc = windows_form(root + "/doc.txt");
    struct Case {
        std::optional<std::string> opener; // the script beside the copy, if any
        std::vector<std::string> arguments;
        std::string out;
    };
    const Case cases[] = {
        {std::nullopt, {"doc.txt"}, opener_missing},
        {std::nullopt, {"/wait", "doc.txt"}, opener_missing},
        {"exit 127", {"doc.txt"}, library_missing + doc + " cannot be found.\n"},
        {"kill -KILL $$", {"/wait", "doc.txt"}, not_taken + doc + OR_FAILED},
        {"kill -SEGV $$", {"doc.txt"}, not_taken + doc + OR_FAILED},
        {"exit 0", {"doc.txt"}, not_taken + doc + OR_FAILED},
    };
    for (const Case &c : cases) {
        ScratchFolder lone;
        std::string alone = lone.path();
        fs::copy_file(TOVIK_BINARY, alone + "/tovik");
        if (c.opener) {
            write_file(alone + "/tovik-open", "#!/bin/sh\n" + *c.opener + "\n");
            fs::permissions(alone + "/tovik-open", fs::perms::owner_all);
        }
        std::vector<std::string> argv{alone + "/tovik"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        RunResult result = run_command(argv, options);
        std::string label = c.opener.value_or("none") + " " + c.arguments.front();
        EXPECT_EQ(result.exit_code, 1) << label;
        EXPECT_EQ(result.out, LAUNCH_FAILED + c.out) << label;
        EXPECT_FALSE(file_exists(report)) << label;
        std::string record = ":err:tovik:fail_launch L\"tovik-open\": L\"looked for as " +
                             traced_form(alone + "/tovik-open") + ", then as " +
                             traced_form(alone + "/../libexec/tovik/tovik-open") + "\"\n";
        EXPECT_EQ(result.err.find(record) != std::string::npos, !c.opener) << label << "\n"
                                                                           << result.err;
    }
}

} // namespace
