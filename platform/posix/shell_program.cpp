// Linux backend: the shell's "open" of an executable file, started directly.
#include "platform/posix/shell_program.h"

#include "platform/command_line.h"
#include "platform/posix/spawn.h"
#include "platform/posix/utf.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

DWORD shell_error_of(int error) {
    switch (error) {
    case ENOENT:
        return SE_ERR_FNF;
    case ENOTDIR:
        return SE_ERR_PNF;
    case ENOMEM:
    case E2BIG:
        return SE_ERR_OOM;
    case ENOEXEC:
        // The shell reports an executable it cannot run as a bad format.
        return ERROR_BAD_FORMAT;
    default:
        return SE_ERR_ACCESSDENIED;
    }
}

} // namespace

DWORD start_program(std::vector<std::string> arguments, const WCHAR *parameters,
                    const std::string &directory, bool new_session, pid_t *child) {
    if (parameters != nullptr) {
        for (const WideString &argument : split_parameters(parameters)) {
            arguments.push_back(bytes_from_utf16(argument));
        }
    }
    int folder = -1;
    if (!directory.empty() && (folder = open_folder(directory.c_str())) < 0) {
        return shell_error_of(errno);
    }
    std::vector<char *> argv = pointers_to(arguments);
    // The shell hands a program no handles but the standard ones.
    SpawnRequest request{argv[0], argv.data(), folder, true, new_session, 0};
    int error = spawn_child(&request);
    if (folder >= 0) {
        close(folder);
    }
    if (error != 0) {
        return shell_error_of(error);
    }
    *child = request.pid;
    return 0;
}
