// Linux backend: the shell's "open" of an executable file, started directly.
#include "platform/posix/shell_program.h"

#include "platform/command_line.h"
#include "platform/posix/script_interpreter.h"
#include "platform/posix/spawn.h"
#include "platform/posix/utf.h"

#include <fcntl.h>
#include <sys/stat.h>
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
    case EAGAIN:
    case E2BIG:
        return SE_ERR_OOM;
    case ENOEXEC:
        // The shell reports an executable it cannot run as a bad format.
        return ERROR_BAD_FORMAT;
    default:
        return SE_ERR_ACCESSDENIED;
    }
}

// An image that changes the user or group clears the parent-death signal,
// and so does a script whose interpreter is such an image.
bool changes_identity(const std::string &program) {
    struct stat status {};
    if (stat(program.c_str(), &status) == 0 && (status.st_mode & (S_ISUID | S_ISGID)) != 0) {
        return true;
    }
    int fd = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::string interpreter = interpreter_of_file(fd);
    close(fd);
    return !interpreter.empty() && stat(interpreter.c_str(), &status) == 0 &&
           (status.st_mode & (S_ISUID | S_ISGID)) != 0;
}

} // namespace

DWORD start_program(std::vector<std::string> arguments, const WCHAR *parameters,
                    const std::string &directory, bool new_session, bool waitable,
                    SpawnedChild *child) {
    const std::string program = arguments[0];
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
    // The shell hands a program no handles but the standard ones. One that
    // will be waited for is armed from its start; one whose exec would
    // disarm it is held until a job watches it.
    SpawnRequest request{program.c_str(),
                         argv.data(),
                         folder,
                         true,
                         new_session,
                         {},
                         waitable,
                         waitable,
                         waitable && changes_identity(program)};
    int error = spawn_child(request, *child);
    if (folder >= 0) {
        close(folder);
    }
    return error != 0 ? shell_error_of(error) : 0;
}
