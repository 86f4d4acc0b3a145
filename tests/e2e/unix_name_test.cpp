// "/unix" on real runs: an absolute Unix file name is opened, translated to
// its final Z:\ path and launched with its own folder as working directory.
#include "tests/e2e/without_proc.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

const std::string UNIX_NAME_FAILED =
    "Could not translate the specified Unix filename to a DOS filename.";

class UnixName : public testing::Test {
  protected:
    ScratchFolder scratch;
    std::string root = scratch.path();
    std::string report = root + "/report";
    RunOptions options;

    void SetUp() override {
        fs::create_directories(root + "/bin");
        fs::create_directories(root + "/work");
        fs::create_directories(root + "/folder");
        fs::copy_file(PROBE_BINARY, root + "/bin/tool");
        write_file(root + "/doc.txt", "text\n");
        set_up_desktop();
        options.cwd = root + "/work";
        options.set_env["PROBE_REPORT"] = report;
        options.set_env["LANG"] = "en_US.UTF-8";
        options.unset_env = {"LC_ALL",
                             "LC_MESSAGES",
                             "LANGUAGE",
                             "PATHEXT",
                             "DISPLAY",
                             "WAYLAND_DISPLAY",
                             "DBUS_SESSION_BUS_ADDRESS",
                             "XDG_CURRENT_DESKTOP"};
        options.timeout_ms = 10000;
    }

    // The probe opens text files and folders.
    void set_up_desktop() {
        std::string data = root + "/xdg/data";
        fs::create_directories(data + "/applications");
        fs::create_directories(data + "/mime/packages");
        fs::create_directories(root + "/xdg/config");
        write_file(data + "/mime/packages/tovik-unix.xml",
                   "<?xml version=\"1.0\"?>\n<mime-info "
                   "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                   "<mime-type type=\"text/plain\"><glob pattern=\"*.txt\"/></mime-type>\n"
                   "</mime-info>\n");
        ASSERT_EQ(run_command({"update-mime-database", data + "/mime"}).exit_code, 0);
        write_file(data + "/applications/tovik-unix.desktop",
                   "[Desktop Entry]\nType=Application\nName=probe\nExec=" +
                       std::string(PROBE_BINARY) + " %f\nMimeType=text/plain;inode/directory;\n");
        write_file(root + "/xdg/config/mimeapps.list",
                   "[Default Applications]\ntext/plain=tovik-unix.desktop\n"
                   "inode/directory=tovik-unix.desktop\n");
        options.set_env["XDG_DATA_HOME"] = data;
        options.set_env["XDG_CONFIG_HOME"] = root + "/xdg/config";
        options.set_env["XDG_DATA_DIRS"] = root + "/xdg/none";
        options.set_env["XDG_CONFIG_DIRS"] = root + "/xdg/none";
        options.set_env["XDG_RUNTIME_DIR"] = root + "/xdg";
    }

    // What the started probe saw; empty when none was started.
    ProbeReport started(const std::vector<std::string> &arguments) {
        RunResult result = run_tovik(arguments, options);
        EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
        EXPECT_TRUE(wait_for_file(report)) << "nothing was started: " << result.out;
        return file_exists(report) ? read_probe_report(report) : ProbeReport{};
    }

    // Unix name -> the program it starts, in that program's folder. A link
    // named last keeps its name, as programs that act on their own name
    // need; linked folders are resolved.
    std::vector<std::pair<std::string, std::string>> program_names() {
        fs::create_directories(root + "/links");
        fs::create_symlink(root + "/bin/tool", root + "/links/tool");
        fs::create_symlink(root + "/bin", root + "/bin-link");
        return {
            {root + "/bin/tool", root + "/bin/tool"},
            {root + "/links/tool", root + "/links/tool"},
            {root + "/bin-link/tool", root + "/bin/tool"},
            {root + "/bin-link/../bin/./tool", root + "/bin/tool"},
        };
    }
};

TEST_F(UnixName, AProgramStartsDirectlyInItsOwnFolder) {
    for (const auto &[name, program] : program_names()) {
        fs::remove(report);
        ProbeReport probe = started({"/unix", name, "a b", "c"});
        EXPECT_EQ(probe.cwd, fs::path(program).parent_path().string()) << name;
        EXPECT_EQ(probe.args, (std::vector<std::string>{program, "a b", "c"})) << name;
    }
}

// Where no /proc gives the kernel's name of the opened file, the name's
// own real path does.
TEST_F(UnixName, WithoutProcAProgramStillStartsInItsOwnFolder) {
    for (const auto &[name, program] : program_names()) {
        fs::remove(report);
        RunResult result;
        if (!run_without_proc({"/unix", name, "a b", "c"}, options, result)) {
            GTEST_SKIP() << "no mount namespace to hide /proc in";
        }
        EXPECT_EQ(result.out, "") << name;
        ASSERT_TRUE(wait_for_file(report)) << "nothing was started: " << name;
        ProbeReport probe = read_probe_report(report);
        EXPECT_EQ(probe.cwd, fs::path(program).parent_path().string()) << name;
        EXPECT_EQ(probe.args, (std::vector<std::string>{program, "a b", "c"})) << name;
    }
}

TEST_F(UnixName, AGivenWorkingDirectoryIsKept) {
    ProbeReport probe = started({"/d", root, "/unix", root + "/bin/tool"});
    EXPECT_EQ(probe.cwd, root);
}

// A final path longer than the name itself still gives the real folder.
TEST_F(UnixName, ALinkToALongerPathIsFollowedWhole) {
    std::string deep = root + "/" + std::string(120, 'd') + "/" + std::string(120, 'e');
    fs::create_directories(deep);
    fs::copy_file(PROBE_BINARY, deep + "/tool");
    fs::create_symlink(deep, root + "/l");
    ProbeReport probe = started({"/unix", root + "/l/tool"});
    EXPECT_EQ(probe.cwd, deep);
    EXPECT_EQ(probe.args.at(0), deep + "/tool");
}

// Unix name -> what the desktop's handler receives and where it starts.
TEST_F(UnixName, DocumentsAndFoldersGoToTheShell) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {root + "/doc.txt", root + "/doc.txt", root},
        {root + "/folder", root + "/folder", root},
        {root + "/folder/", root + "/folder", root},
        // the root's folder is the root itself, not the current directory
        {"/", "/", "/"},
    };
    for (const auto &[name, opened, folder] : cases) {
        fs::remove(report);
        ProbeReport probe = started({"/unix", name});
        EXPECT_EQ(probe.args, (std::vector<std::string>{probe.args.at(0), opened})) << name;
        EXPECT_EQ(probe.cwd, folder) << name;
    }
}

// An absolute name that begins with /d is that option: where its folder is
// missing and a file of the whole name exists, a record says so, and the
// launch fails on the folder.
TEST_F(UnixName, AFileReadAsTheDirectoryOptionIsTraced) {
    fs::create_directories(root + "/work/ev/folder");
    struct Row {
        std::string argument;
        bool record;
    };
    const Row rows[] = {
        {"/dev/null", true},
        {"/dev/tovik-nothing-here", false},
        {"/dev/folder", false},
    };
    for (const Row &row : rows) {
        RunResult result = run_tovik({row.argument, "/b", PROBE}, options);
        std::string folder = row.argument.substr(2);
        std::string record = "err:tovik:parse_command_line L\"" + row.argument +
                             "\" reads as /d L\"" + folder +
                             "\", a folder that does not exist, though a file of the whole name "
                             "does\n";
        EXPECT_EQ(without_thread_ids(result.err), row.record ? record : "") << row.argument;
    }
}

TEST_F(UnixName, AMissingFileIsReportedAndNothingStarts) {
    const std::string names[] = {root + "/missing.txt", root + "/missing/tool",
                                 root + "/doc.txt/x"};
    for (const std::string &name : names) {
        RunResult result = run_tovik({"/unix", name}, options);
        EXPECT_EQ(result.exit_code, 1) << name;
        EXPECT_EQ(result.out, UNIX_NAME_FAILED) << name;
    }
    EXPECT_FALSE(file_exists(report));
}

// Without a leading '/' the name is searched like any target.
TEST_F(UnixName, ARelativeNameIsSearched) {
    options.set_env["PATH"] = root + "/bin";
    options.set_env["PATHEXT"] = ".exe;";
    ProbeReport probe = started({"/unix", "tool", "x"});
    EXPECT_EQ(probe.cwd, root + "/work");
    EXPECT_EQ(probe.args, (std::vector<std::string>{probe.args.at(0), "x"}));
}

} // namespace
