// Linux backend: CreateProcessW and ResumeThread, and the start that the
// shell's "open" shares. The command line is split back into argv by the
// Windows runtime's rules; no shell ever reads the command line.
#include "platform/command_line.h"
#include "platform/linux/console/console.h"
#include "platform/linux/files/paths.h"
#include "platform/linux/process/processes.h"
#include "platform/linux/runtime/errors.h"
#include "platform/linux/runtime/memory.h"
#include "platform/linux/runtime/system_calls.h"
#include "platform/linux/text/utf.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

DWORD fail_count(DWORD error) {
    SetLastError(error);
    return static_cast<DWORD>(-1);
}

// The length of `"application_name"` at the start of `command_line`, when
// a blank or the end follows it; 0 otherwise.
std::size_t quoted_name_length(WideView application_name, WideView command_line) {
    std::size_t length = application_name.size() + 2;
    if (command_line.size() < length || command_line[0] != WCHAR('"') ||
        command_line.substr(1, application_name.size()) != application_name ||
        command_line[length - 1] != WCHAR('"')) {
        return 0;
    }
    bool blank_follows = command_line.size() == length || command_line[length] == WCHAR(' ') ||
                         command_line[length] == WCHAR('\t');
    return blank_follows ? length : 0;
}

// The program name of the command line, into `program`, and the parameter
// string after it. A command line that begins with the application name in
// quotes names it whole, even when the name holds a quote of its own,
// which splitting would take as the end of the name: "a"b" x gives a"b and
// x.
WideView split_program_line(LPCWSTR application_name, LPCWSTR command_line, WideString &program) {
    if (command_line == nullptr) {
        program = application_name;
        return {};
    }
    WideView line(command_line, wide_length(command_line));
    std::size_t name_length =
        application_name == nullptr ? 0 : quoted_name_length(application_name, line);
    if (name_length == 0) {
        return line.substr(read_program_name(line, program));
    }
    program = application_name;
    return line.substr(name_length);
}

struct CommandArguments {
    char *const *bytes = nullptr;
    WCHAR *const *wide = nullptr;
    std::size_t count = 0;
};

CommandArguments command_arguments;

bool is_command_argument(std::size_t index, WideView argument) {
    WCHAR *const *wide = command_arguments.wide;
    std::size_t length = index + 1 < command_arguments.count
                             ? static_cast<std::size_t>(wide[index + 1] - wide[index]) - 1
                             : wide_length(wide[index]);
    // An empty view may have no data at all.
    return length == argument.size() &&
           (length == 0 || std::memcmp(wide[index], argument.data(), length * sizeof(WCHAR)) == 0);
}

// Where a child's arguments are among the command's own: they follow one
// another there, after the command's options and target, so only the first
// is searched for and each later one is looked for after the one before.
// A child's argument found there is those bytes; null when it is not.
class CommandArgumentMatch {
  public:
    char *find(WideView argument) {
        if (next_ < command_arguments.count && is_command_argument(next_, argument)) {
            searched_ = true;
            return command_arguments.bytes[next_++];
        }
        if (!searched_) {
            searched_ = true;
            for (std::size_t index = next_ + 1; index < command_arguments.count; ++index) {
                if (is_command_argument(index, argument)) {
                    next_ = index + 1;
                    return command_arguments.bytes[index];
                }
            }
        }
        ++next_;
        return nullptr;
    }

  private:
    // The command's name is no child's argument.
    std::size_t next_ = 1;
    bool searched_ = false;
};

// The argv of a child: its program name, then its arguments in one block.
struct ChildArguments {
    std::string program;
    std::unique_ptr<char, void (*)(void *)> texts{nullptr, std::free};
    std::vector<char *> argv;
};

// The child's argv, each argument converted as it is split off. The
// program name, which names the program as a Windows path, becomes its
// Unix path, so that programs that read argv[0] find themselves; when it is
// the application name, that is `application_path`, converted already.
// An argument that is one of the command's own is those bytes, which cost
// no copy; the others go into one long text block. None has more units
// than the text it comes from, a blank or the end follows that text, and a
// unit takes three bytes at most: three bytes for each unit of the
// parameter string and three more hold them all with their NULs. False
// when memory runs out.
bool child_arguments(LPCWSTR application_name, LPCWSTR command_line,
                     const std::optional<std::string> &application_path, ChildArguments &child) {
    WideString program;
    WideView parameters = split_program_line(application_name, command_line, program);
    std::optional<std::string> unix_program =
        application_path && program == application_name ? application_path : unix_path_of(program);
    child.program = unix_program ? std::move(*unix_program) : bytes_from_utf16(program);
    child.texts.reset(static_cast<char *>(long_text_block(3 * (parameters.size() + 1))));
    if (child.texts == nullptr) {
        return false;
    }
    child.argv.push_back(child.program.data());
    char *out = child.texts.get();
    ArgumentReader reader(parameters);
    CommandArgumentMatch match;
    for (WideView argument; reader.next(argument);) {
        if (char *own = match.find(argument)) {
            child.argv.push_back(own);
            continue;
        }
        child.argv.push_back(out);
        out += write_bytes(argument, out);
        *out++ = 0;
    }
    child.argv.push_back(nullptr);
    return true;
}

// The entry of the attribute list for `attribute`, or null.
const ProcThreadAttribute *start_attribute(const STARTUPINFOW &startup_info, DWORD creation_flags,
                                           DWORD_PTR attribute) {
    if ((creation_flags & EXTENDED_STARTUPINFO_PRESENT) == 0) {
        return nullptr;
    }
    LPPROC_THREAD_ATTRIBUTE_LIST list =
        reinterpret_cast<const STARTUPINFOEXW &>(startup_info).lpAttributeList;
    return list == nullptr ? nullptr : find_attribute(list, attribute);
}

// The machine that the attribute list forces, or 0.
WORD forced_machine(const STARTUPINFOW &startup_info, DWORD creation_flags) {
    const ProcThreadAttribute *entry =
        start_attribute(startup_info, creation_flags, PROC_THREAD_ATTRIBUTE_MACHINE_TYPE);
    return entry == nullptr ? 0 : *static_cast<const WORD *>(entry->value);
}

// The child gets this process's standard streams, always: a startup record
// may hand it those in their places, and a handle list may name those.
// Other handles cannot be handed on here. `listed` tells whether a handle
// list names what the child inherits.
bool hands_standard_streams(const STARTUPINFOW &startup_info, DWORD creation_flags, bool &listed) {
    const HANDLE given[] = {startup_info.hStdInput, startup_info.hStdOutput,
                            startup_info.hStdError};
    const DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (std::size_t i = 0; i < std::size(given); ++i) {
        if ((startup_info.dwFlags & STARTF_USESTDHANDLES) != 0 &&
            given[i] != GetStdHandle(standard[i])) {
            return false;
        }
    }
    const ProcThreadAttribute *entry =
        start_attribute(startup_info, creation_flags, PROC_THREAD_ATTRIBUTE_HANDLE_LIST);
    listed = entry != nullptr;
    const auto *handles = listed ? static_cast<const HANDLE *>(entry->value) : nullptr;
    for (std::size_t i = 0; listed && i < entry->size / sizeof(HANDLE); ++i) {
        if (!is_standard_stream(handles[i])) {
            return false;
        }
    }
    return true;
}

// ERROR_SUCCESS when the image at `path` runs as `machine`; the image that
// was examined is the one that is executed, so it is the one checked. An
// image that runs here as its own machine fails by the forced one, which is
// named as the cause; one that does not run here at all fails by its own.
DWORD check_machine(const std::string &path, WORD machine) {
    int examined = examined_image(path);
    int fd = examined >= 0 ? examined : kernel::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return error_from_errno(errno);
    }
    WORD image = image_machine(fd);
    if (fd != examined) {
        close(fd);
    }
    if (image == 0) {
        return ERROR_BAD_EXE_FORMAT;
    }
    if (image == machine) {
        return ERROR_SUCCESS;
    }
    return machine_runs(image) ? ERROR_IMAGE_MACHINE_TYPE_MISMATCH
                               : ERROR_EXE_MACHINE_TYPE_MISMATCH;
}

// The working directory, held open so that a missing one cannot be mistaken
// for a missing program when the start fails; -1 with errno set when it
// cannot be opened.
int open_directory(LPCWSTR current_directory) {
    std::optional<std::string> path = unix_path_of(current_directory);
    if (!path) {
        errno = ENOENT;
        return -1;
    }
    return open_folder(path->c_str());
}

// A folder that cannot be opened is no directory to start in, unless a
// limit ran out on the way, which is then the reason.
DWORD directory_error(int error) {
    return is_resource_limit(error) ? error_from_errno(error) : ERROR_DIRECTORY;
}

// Starts the child with its handle records made first, so that a started
// child is never left without them.
BOOL start_with_handles(const SpawnRequest &request, DWORD suspend_count,
                        LPPROCESS_INFORMATION process_information) {
    ProcessHandle *process = new_process_handle();
    ThreadHandle *thread = new_thread_handle();
    if (process == nullptr || thread == nullptr) {
        std::free(process);
        std::free(thread);
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    SpawnedChild child;
    int error = spawn_child(request, child);
    if (error != 0) {
        std::free(process);
        std::free(thread);
        return fail(error_of_process_start(error));
    }
    *process_information = PROCESS_INFORMATION{
        adopt_process(process, child), adopt_thread(thread, child.pid, suspend_count),
        static_cast<DWORD>(child.pid), static_cast<DWORD>(child.pid)};
    return TRUE;
}

// ERROR_SUCCESS when the request for `path` can be started; the nice value
// of its priority class goes to `nice`, and whether a handle list names
// what the child inherits to `listed`.
DWORD check_request(const std::string &path, DWORD creation_flags, LPVOID environment,
                    const STARTUPINFOW &startup_info, std::optional<int> &nice, bool &listed) {
    // The command always hands its own environment on; another is not
    // supported here.
    if (environment != nullptr || !hands_standard_streams(startup_info, creation_flags, listed)) {
        return ERROR_NOT_SUPPORTED;
    }
    bool extended = (creation_flags & EXTENDED_STARTUPINFO_PRESENT) != 0;
    if ((extended && startup_info.cb != sizeof(STARTUPINFOEXW)) ||
        !nice_of_flags(creation_flags, nice)) {
        return ERROR_INVALID_PARAMETER;
    }
    WORD machine = forced_machine(startup_info, creation_flags);
    return machine == 0 ? ERROR_SUCCESS : check_machine(path, machine);
}

} // namespace

void remember_command_arguments(char *const *bytes, WCHAR *const *wide, std::size_t count) {
    command_arguments = {bytes, wide, count};
}

bool command_argument_area(unsigned long &start, unsigned long &end) {
    if (command_arguments.count == 0) {
        return false;
    }
    const char *last = command_arguments.bytes[command_arguments.count - 1];
    start = reinterpret_cast<unsigned long>(command_arguments.bytes[0]);
    end = reinterpret_cast<unsigned long>(last + std::strlen(last) + 1);
    return true;
}

std::vector<char *> pointers_to(std::vector<std::string> &arguments) {
    std::vector<char *> pointers;
    for (std::string &text : arguments) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

int open_folder(const char *path) {
    return kernel::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// What the child gets besides its argv:
// - without inherited handles, or with a handle list, which can name only
//   the standard streams here, only descriptors 0, 1 and 2;
// - CREATE_NEW_CONSOLE: a session and process group of its own, so that the
//   terminal's Ctrl+C does not reach it;
// - CREATE_SUSPENDED: the child enters the kill-on-close job that this
//   process has made, before it executes anything, and dies with this
//   process from its start, so it may run at once, whatever its program
//   does to its identity or signals. Its starter will wait for it, so the
//   terminal stays its input.
// The window show state, the console title and the 16-bit VDM flags have no
// meaning here and are accepted without effect, and so are the security
// attributes.
BOOL CreateProcessW(LPCWSTR application_name, LPWSTR command_line,
                    LPSECURITY_ATTRIBUTES /*process_attributes*/,
                    LPSECURITY_ATTRIBUTES /*thread_attributes*/, BOOL inherit_handles,
                    DWORD creation_flags, LPVOID environment, LPCWSTR current_directory,
                    LPSTARTUPINFOW startup_info, LPPROCESS_INFORMATION process_information) {
    if ((application_name == nullptr && command_line == nullptr) || startup_info == nullptr ||
        process_information == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    std::optional<std::string> path;
    if (application_name != nullptr) {
        path = unix_path_of(application_name);
    }
    ChildArguments arguments;
    if (!child_arguments(application_name, command_line, path, arguments)) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (application_name == nullptr) {
        path = arguments.program;
    }
    if (!path) {
        return fail(ERROR_PATH_NOT_FOUND);
    }
    // A relative program name is taken from this process's directory, not
    // from the one the child starts in.
    *path = absolute_path(*path, {});
    std::optional<int> nice;
    bool listed = false;
    DWORD refusal = check_request(*path, creation_flags, environment, *startup_info, nice, listed);
    if (refusal != ERROR_SUCCESS) {
        return fail(refusal);
    }
    int directory = -1;
    if (current_directory != nullptr && (directory = open_directory(current_directory)) < 0) {
        return fail(directory_error(errno));
    }
    bool suspended = (creation_flags & CREATE_SUSPENDED) != 0;
    // The file that was examined is executed as it is, whatever the name
    // points at by now.
    SpawnRequest request{.path = path->c_str(),
                         .image = examined_image(*path),
                         .argv = arguments.argv.data(),
                         .directory = directory,
                         .standard_streams_only = inherit_handles == FALSE || listed,
                         .new_session = (creation_flags & CREATE_NEW_CONSOLE) != 0,
                         .nice = nice,
                         .waited = suspended,
                         .armed = suspended,
                         .job = suspended ? waited_job_channel() : -1};
    BOOL started = start_with_handles(request, suspended ? 1 : 0, process_information);
    if (directory >= 0) {
        close(directory);
    }
    keep_failure_cause(started != FALSE ? ERROR_SUCCESS : GetLastError(), application_name);
    return started;
}

// The previous suspend count: 1 the first time for a child started
// suspended, which runs already, else 0.
DWORD ResumeThread(HANDLE thread_handle) {
    auto *thread = handle_object<ThreadHandle>(thread_handle, HandleKind::thread);
    if (thread == nullptr) {
        return fail_count(ERROR_INVALID_HANDLE);
    }
    DWORD previous = thread->suspend_count;
    thread->suspend_count = 0;
    return previous;
}
