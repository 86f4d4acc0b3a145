// Names that a Windows name cannot hold, on real runs: each file is
// created on disk and started by its Unix name, along PATH and by its
// Windows form; the file of that name runs and gets exactly its arguments.
#include "tests/e2e/direct_run.h"
#include "tests/e2e/random_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

// The Windows form as a user types it: '/' becomes '\', which separates,
// and every other character names itself, a carrier included.
std::string typed_form(const std::string &unix_path) {
    std::string form = "Z:";
    for (char unit : unix_path) {
        form += unit == '/' ? '\\' : unit;
    }
    return form;
}

struct HostileName {
    std::string folder;
    std::string name;
    std::string decoy; // a file that a wrong reading of the name would reach
    bool typed = true; // whether a Windows form can be typed for it
};

const HostileName NAMES[] = {
    {"plain", "tool", ""},
    {"q\"dir", "tool", ""},
    {"f", "q\"uote", ""},
    // a '\' typed in a Windows form separates: only the Unix name and PATH
    // reach such a name
    {"f", "back\\slash", "f/back/slash", false},
    {"a\\b", "tool", "a/b/tool", false},
    {"f", "star*", "f/starfish"},
    {"f", "what?", "f/whatX"},
    {"f", "<lt", ""},
    {"f", "gt>", ""},
    {"f", "pi|pe", ""},
    {"f", "co:lon", ""},
    {"f", "tab\tname", ""},
    {"f", "nl\nname", ""},
    {"f", "esc\x1b[31m\x07", ""},
    {"f", "caf\xc3\xa9", ""},
    // U+F041, which no carried character stands for
    {"f", "u\xef\x81\x81", ""},
    // U+F022 and U+F02A, the carriers of '"' and '*': typed, they are the
    // characters they are, never the ones they carry
    {"f", "c\xef\x80\xa2", "f/c\""},
    {"d\xef\x80\xa2", "tool", "d\"/tool"},
    {"f",
     "a\xef\x80\xaa"
     "b",
     "f/a*b"},
    {"f", "bad\xff", ""},
    // a ';' in a typed folder names that folder, and a quote before it
    // changes nothing
    {"a;b", "tool", "a/tool"},
    {"q\"x;b", "tool", "q\"x/tool"},
    {"f\xfe", "tool", ""},
};

const Arguments PARAMETERS{"a b", "--evil b", "q\"x", "tail\\", ""};

class HostileNames : public ::testing::Test {
  protected:
    ScratchFolder scratch;
    std::string root = scratch.path();
    std::string report = root + "/report";
    std::string decoy_ran = root + "/decoy-ran";
    RunOptions options;

    void SetUp() override {
        fs::create_directories(root + "/work");
        options.cwd = root + "/work";
        options.set_env = {{"PROBE_REPORT", report}, {"LC_ALL", "C"}};
        options.unset_env = {"PATHEXT", "DISPLAY", "WAYLAND_DISPLAY"};
    }

    // A copy of the probe at `path`, and the decoy beside it.
    void create(const std::string &base, const HostileName &row) {
        fs::create_directories(base + "/" + row.folder);
        fs::copy_file(PROBE_BINARY, base + "/" + row.folder + "/" + row.name);
        if (!row.decoy.empty()) {
            fs::create_directories(fs::path(base + "/" + row.decoy).parent_path());
            write_file(base + "/" + row.decoy, "#!/bin/sh\ntouch '" + decoy_ran + "'\n", 0755);
        }
    }

    // The argv the started probe received; empty when none was started.
    // Only the direct route gives it the priority asked for.
    Arguments received(const Arguments &arguments) {
        fs::remove(report);
        Arguments command{"/wait", "/b", "/low"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        command.insert(command.end(), PARAMETERS.begin(), PARAMETERS.end());
        RunResult result = run_tovik(command, options);
        EXPECT_EQ(result.exit_code, 0) << result.out;
        if (!file_exists(report)) {
            return {};
        }
        ProbeReport probe = read_probe_report(report);
        EXPECT_EQ(probe.nice, 19) << "not the direct route: " << arguments.back();
        return probe.args;
    }
};

TEST_F(HostileNames, EachNameReachesItsFileWithExactlyItsArguments) {
    for (std::size_t i = 0; i < std::size(NAMES); ++i) {
        const HostileName &row = NAMES[i];
        std::string base = root + "/" + std::to_string(i);
        create(base, row);
        std::string program = base + "/" + row.folder + "/" + row.name;
        Arguments expected{program};
        expected.insert(expected.end(), PARAMETERS.begin(), PARAMETERS.end());
        EXPECT_EQ(received({"/unix", program}), expected) << "/unix " << program;
        // A bare name is typed too; the folder comes from the environment.
        bool bare = row.name.find_first_of("\\:") == std::string::npos;
        if (bare && (row.typed || row.name == "tool")) {
            options.set_env["PATH"] = base + "/" + row.folder;
            EXPECT_EQ(received({row.name}), expected) << "PATH " << program;
            options.set_env.erase("PATH");
        }
        if (row.typed) {
            EXPECT_EQ(received({typed_form(program)}), expected) << typed_form(program);
        }
    }
    EXPECT_FALSE(file_exists(decoy_ran));
}

// A program that acts on the name it was started by keeps that name
// through a link, by every route, and so does the process's own name; a
// linked folder is resolved.
TEST_F(HostileNames, ALinkKeepsTheNameItWasGiven) {
    fs::create_directories(root + "/real");
    fs::create_directories(root + "/links");
    fs::copy_file(PROBE_BINARY, root + "/real/prog");
    fs::create_symlink(root + "/real/prog", root + "/links/alias");
    fs::create_symlink(root + "/links", root + "/folder-link");
    Arguments expected{root + "/links/alias"};
    expected.insert(expected.end(), PARAMETERS.begin(), PARAMETERS.end());
    EXPECT_EQ(received({"/unix", root + "/links/alias"}), expected);
    EXPECT_EQ(read_probe_report(report).name, "alias");
    EXPECT_EQ(received({"/unix", root + "/folder-link/alias"}), expected);
    EXPECT_EQ(received({windows_form(root + "/links/alias")}), expected);
    options.set_env["PATH"] = root + "/links";
    EXPECT_EQ(received({"alias"}), expected);
}

// A random name for one component: any bytes but '/' and those in
// `excluded`, never empty, "." or "..".
std::string random_component(std::mt19937 &random, std::string_view excluded) {
    std::string name;
    for (char unit : random_bytes(random)) {
        if (unit != '/' && excluded.find(unit) == std::string_view::npos) {
            name += unit;
        }
    }
    return name.empty() || name == "." || name == ".." ? name + "x" : name;
}

// Random folder and file names with random arguments, by the Unix name,
// along PATH (whose entries cannot hold ':') and by the Windows form.
TEST_F(HostileNames, RandomNamesReachTheirFileWithRandomArguments) {
    std::mt19937 random(20261221);
    std::uniform_int_distribution<std::size_t> count(0, 4);
    std::string program = root + "/work/start";
    fs::copy_file(PROBE_BINARY, program);
    for (int trial = 0; trial < 60; ++trial) {
        std::string folder =
            root + "/" + std::to_string(trial) + "/" + random_component(random, ":");
        std::string name = random_component(random, "");
        fs::create_directories(folder);
        fs::rename(program, folder + "/" + name);
        program = folder + "/" + name;
        Arguments parameters(count(random));
        for (std::string &parameter : parameters) {
            parameter = random_bytes(random);
        }
        Arguments expected{program};
        expected.insert(expected.end(), parameters.begin(), parameters.end());
        // The empty title lets a name that begins with a quote be the target.
        std::vector<Arguments> targets{{"", "/unix", program}};
        if (name.find_first_of("\\:") == std::string::npos) {
            targets.push_back({"", name});
        }
        if (program.find('\\') == std::string::npos) {
            targets.push_back({"", typed_form(program)});
        }
        for (Arguments target : targets) {
            fs::remove(report);
            options.set_env["PATH"] = folder;
            target.insert(target.begin() + 1, {"/wait", "/b", "/low"});
            target.insert(target.end(), parameters.begin(), parameters.end());
            RunResult result = run_tovik(target, options);
            ASSERT_EQ(result.exit_code, 0)
                << "trial " << trial << " " << target.back() << ": " << result.out;
            ProbeReport probe = read_probe_report(report);
            EXPECT_EQ(probe.args, expected) << "trial " << trial;
            EXPECT_EQ(probe.nice, 19) << "trial " << trial << ": not the direct route";
        }
    }
}

} // namespace
