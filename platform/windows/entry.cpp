// Windows build: the process entry. The runtime that this toolchain links
// splits the command line by the rules of its age ("" inside quotes ends
// the quoted part); the command splits GetCommandLineW itself, by the rules
// of today's runtime, which the Linux build follows too, and calls wmain.
#include "launcher/entry.h"
#include "platform/command_line.h"

#include <vector>

int main() {
    // Like every block of the command, these live until the process ends.
    static std::vector<WideString> arguments = split_command_line(GetCommandLineW());
    static std::vector<WCHAR *> vector;
    for (WideString &argument : arguments) {
        vector.push_back(argument.data());
    }
    vector.push_back(nullptr);
    // The command never reads its environment argument.
    static WCHAR *no_environment[] = {nullptr};
    return wmain(static_cast<int>(arguments.size()), vector.data(), no_environment);
}
