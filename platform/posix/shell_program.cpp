// Linux backend: the shell's "open" of an executable file, started directly.
#include "platform/posix/shell_program.h"

#include "platform/posix/command_line.h"
#include "platform/posix/utf.h"

#include <spawn.h>

#include <cerrno>
#include <vector>

extern char **environ;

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

DWORD start_program(const std::string &program, const WCHAR *parameters,
                    const std::string &directory, pid_t *child) {
    std::vector<std::string> arguments{program};
    if (parameters != nullptr) {
        for (const WideString &argument : split_parameters(parameters)) {
            arguments.push_back(bytes_from_utf16(argument));
        }
    }
    std::vector<char *> argv;
    for (std::string &argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!directory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    }
    // The shell hands a program no handles but the standard ones.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    int error = posix_spawn(child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? 0 : shell_error_of(error);
}
