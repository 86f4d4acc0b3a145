// A desktop configuration of the tests' own, below a temporary directory,
// through which the real opener finds the applications that the tests name.
#pragma once

#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// An application entry: its file name without ".desktop", its Exec line,
// its MIME types and whether it runs in a terminal.
struct DesktopApplication {
    std::string name;
    std::string exec;
    std::string types;
    bool terminal = false;
};

// The suffixes of the tests' types: *.txt has handlers, *.orphan never has.
inline const char MIME_PACKAGE[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="text/plain"><glob pattern="*.txt"/></mime-type>
  <mime-type type="application/x-tovik-orphan"><glob pattern="*.orphan"/></mime-type>
</mime-info>
)";

// Points every desktop directory of a run at `root`, so that nothing of the
// machine's own desktop, display or session bus takes part.
inline void use_desktop_below(const std::string &root, RunOptions &options) {
    namespace fs = std::filesystem;
    fs::create_directories(root + "/data");
    fs::create_directories(root + "/config");
    fs::create_directories(root + "/none");
    options.set_env["XDG_DATA_HOME"] = root + "/data";
    options.set_env["XDG_CONFIG_HOME"] = root + "/config";
    options.set_env["XDG_DATA_DIRS"] = root + "/none";
    options.set_env["XDG_CONFIG_DIRS"] = root + "/none";
    options.set_env["XDG_RUNTIME_DIR"] = root;
    for (const char *name :
         {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP"}) {
        options.unset_env.push_back(name);
    }
}

// Fills the desktop below `root` (see use_desktop_below): the tests' MIME
// types, the `applications` and the lines of `defaults` ("type=name.desktop").
inline void install_desktop(const std::string &root,
                            const std::vector<DesktopApplication> &applications,
                            const std::vector<std::string> &defaults) {
    namespace fs = std::filesystem;
    std::string data = root + "/data";
    fs::create_directories(data + "/mime/packages");
    fs::create_directories(data + "/applications");
    fs::create_directories(root + "/config");
    write_file(data + "/mime/packages/tovik-test.xml", MIME_PACKAGE);
    EXPECT_EQ(run_command({"update-mime-database", data + "/mime"}).exit_code, 0);
    for (const DesktopApplication &application : applications) {
        write_file(data + "/applications/" + application.name + ".desktop",
                   "[Desktop Entry]\nType=Application\nName=tovik test\nExec=" + application.exec +
                       "\nMimeType=" + application.types + "\n" +
                       (application.terminal ? "Terminal=true\n" : ""));
    }
    std::string list = "[Default Applications]\n";
    for (const std::string &line : defaults) {
        list += line + "\n";
    }
    write_file(root + "/config/mimeapps.list", list);
}
