// Linux backend: where the command interpreter of the default target runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The command that opens `shell` in a terminal window of its own, as
// Windows opens the interpreter in a new console: in a graphical session
// (WAYLAND_DISPLAY or DISPLAY set), through x-terminal-emulator when it is
// on PATH, else through the terminal of the desktop named by
// XDG_CURRENT_DESKTOP. Nothing when there is no such window to open.
std::optional<std::vector<std::string>> terminal_window_command(const std::string &shell);
