// The tree of the program search's runs: copies of the probe in folders bin
// and other, the command started in folder work with other on PATH.
#pragma once

#include "tests/support/driver.h"

#include <gtest/gtest.h>

#include <filesystem>

class Search : public testing::Test {
  protected:
    ScratchFolder scratch;
    std::string root = scratch.path();
    std::string report = path_in(root, "report");
    RunOptions options;

    // `name` in the tree's `folder`.
    std::string in(const std::string &folder, const std::string &name) const {
        return path_in(path_in(root, folder), name);
    }

    void SetUp() override {
        for (const char *folder : {"bin", "other", "work"}) {
            std::filesystem::create_directories(path_in(root, folder));
        }
        std::filesystem::copy_file(probe_file(), in("bin", program_file("tool")));
        std::filesystem::copy_file(probe_file(), in("other", program_file("tool")));
        options.cwd = path_in(root, "work");
        options.set_env = {{"PROBE_REPORT", report},
                           {"PATH", path_in(root, "other")},
                           {"PATHEXT", ".exe;"},
                           {"LANG", "en_US.UTF-8"}};
        options.unset_env = {"LC_ALL", "LC_MESSAGES", "DISPLAY", "WAYLAND_DISPLAY",
                             "DBUS_SESSION_BUS_ADDRESS"};
        options.timeout_ms = 10000;
    }

    // The program that was started and its route: its argv[0] when the
    // direct route started it at the priority asked for, "shell: " and
    // argv[0] when the shell route did, empty when none was.
    std::string started(std::vector<std::string> arguments) {
        std::filesystem::remove(report);
        arguments.insert(arguments.begin(), "/low");
        RunResult result = run_tovik(arguments, options);
        if (result.exit_code != 0 || !wait_for_file(report, 5000)) {
            return "";
        }
        ProbeReport probe = read_probe_report(report);
        return (probe.priority == "low" ? "" : "shell: ") + probe.args.at(0);
    }
};
