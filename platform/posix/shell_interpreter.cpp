// Linux backend: the terminal window in which the command interpreter of
// the default target opens.
#include "platform/posix/shell_interpreter.h"

#include "platform/posix/shell_target.h"

#include <cstdlib>
#include <string_view>

namespace {

// A desktop's own terminal and the option after which it takes the
// program to run with its arguments.
struct DesktopTerminal {
    std::string_view desktop;
    const char *program;
    const char *run_option;
};

constexpr DesktopTerminal DESKTOP_TERMINALS[] = {
    {"GNOME", "gnome-terminal", "--"}, {"KDE", "konsole", "-e"},
    {"XFCE", "xfce4-terminal", "-x"},  {"MATE", "mate-terminal", "-x"},
    {"LXQt", "qterminal", "-e"},       {"X-Cinnamon", "gnome-terminal", "--"},
};

bool is_set(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr && value[0] != 0;
}

// Whether `desktop` is one of the names in the ':'-separated `list`.
bool names_desktop(std::string_view list, std::string_view desktop) {
    while (!list.empty()) {
        std::size_t colon = list.find(':');
        if (list.substr(0, colon) == desktop) {
            return true;
        }
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return false;
}

} // namespace

std::optional<std::vector<std::string>> terminal_window_command(const std::string &shell) {
    if (!is_set("WAYLAND_DISPLAY") && !is_set("DISPLAY")) {
        return std::nullopt;
    }
    // The system's chosen terminal takes -e and then the program.
    if (std::optional<std::string> chosen = program_on_path("x-terminal-emulator")) {
        return std::vector<std::string>{*chosen, "-e", shell};
    }
    const char *desktops = std::getenv("XDG_CURRENT_DESKTOP");
    for (const DesktopTerminal &terminal : DESKTOP_TERMINALS) {
        if (desktops == nullptr || !names_desktop(desktops, terminal.desktop)) {
            continue;
        }
        if (std::optional<std::string> found = program_on_path(terminal.program)) {
            return std::vector<std::string>{*found, terminal.run_option, shell};
        }
    }
    return std::nullopt;
}
