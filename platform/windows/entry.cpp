// Windows build: the process entry. The runtime that this toolchain links
// splits the command line by the rules of its age ("" inside quotes ends
// the quoted part); the command splits GetCommandLineW itself, by the rules
// of today's runtime, which the Linux build follows too, and calls wmain.
#include "launcher/entry.h"
#include "platform/command_line.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <vector>

int main() {
    // The runtime writes a stream in text mode, each line feed as CR LF:
    // trace records end in a line feed alone, as on Linux.
    _setmode(_fileno(stderr), _O_BINARY);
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
