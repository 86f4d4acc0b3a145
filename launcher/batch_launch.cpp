#include "launcher/batch_launch.h"

#include "launcher/batch_parameters.h"
#include "launcher/batch_route.h"
#include "launcher/direct_route.h"
#include "launcher/launch_settings.h"
#include "launcher/parameters.h"
#include "launcher/system_folders.h"
#include "messages/messages.h"
#include "platform/wide_text.h"

namespace {

// The most characters that the command interpreter reads of a command line.
constexpr std::size_t INTERPRETER_LINE_LIMIT = 8191;

// Ends the command, before anything is launched, when an argument fails
// `passes`: it cannot reach `file` as the data it is.
void require_arguments(WCHAR *const *arguments, const WCHAR *file, bool (*passes)(WideView)) {
    for (WCHAR *const *argument = arguments; *argument != nullptr; ++argument) {
        if (!passes(*argument)) {
            fatal_string_error(ERROR_BAD_ARGUMENTS, file);
        }
    }
}

// The interpreter by its full name in the system directory: a bare name
// would be looked for in the current directory first.
LPWSTR interpreter_path(const WCHAR *script) {
    LPWSTR path = system_folder(GetSystemDirectoryW, WIDE_LITERAL("\\cmd.exe"), script);
    if (path == nullptr) {
        fatal_string_error(GetLastError(), script);
    }
    return path;
}

} // namespace

// `file` may be a batch file that the shell starts, reading the line by
// settings of its own: only plain arguments are safe, and only the text
// that they make is handed on.
void require_plain_arguments(WCHAR *const *arguments, const WCHAR *file) {
    require_arguments(arguments, file, is_plain_argument);
    use_joined_parameters(arguments);
}

// A batch file that the command found: started on the direct route through
// the interpreter, with switches that fix how it reads the line and each
// argument in the batch form.
void launch_batch(WCHAR *const *arguments) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    const WCHAR *script = exec_info.lpFile;
    if (!batch_script_is_safe(script)) {
        fatal_string_error(ERROR_INVALID_NAME, script);
    }
    require_arguments(arguments, script, batch_argument_is_safe);
    LPWSTR parameters = interpreter_parameters(script, arguments);
    if (parameters == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, script);
    }
    LPWSTR interpreter = interpreter_path(script);
    // The quoted interpreter, a space, then the parameters: what the
    // interpreter reads, which it refuses past its limit while the start
    // itself succeeds.
    if (wide_length(interpreter) + 3 + wide_length(parameters) > INTERPRETER_LINE_LIMIT) {
        fatal_string_error(ERROR_BAD_LENGTH, script);
    }
    exec_info.lpParameters = parameters;
    exec_info.lpFile = interpreter;
    launch_direct();
}
