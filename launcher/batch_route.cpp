#include "launcher/batch_route.h"

#include "launcher/app_paths.h"

namespace {

// The last component of a registered program, without the quotes that may
// enclose the whole.
WideView file_name_of(WideView program) {
    if (!program.empty() && program.front() == WCHAR('"')) {
        program.remove_prefix(1);
        program = program.substr(0, program.find(WCHAR('"')));
    }
    std::size_t separator = program.find_last_of(WIDE_LITERAL("\\/"));
    return separator == WideView::npos ? program : program.substr(separator + 1);
}

// A registered program that takes its arguments as they are: not a batch
// file, not the interpreter (which would read them as a command line), not
// a shortcut (what it starts is recorded inside it), and named without a
// variable left to expand.
bool takes_arguments_as_given(const WCHAR *program) {
    WideString name(file_name_of(program));
    return !name.empty() && name.find(WCHAR('%')) == WideString::npos &&
           !is_batch_file(name.c_str()) && !has_file_suffix(name.c_str(), WIDE_LITERAL(".lnk")) &&
           !equals_ignoring_ascii_case(name, WIDE_LITERAL("cmd.exe")) &&
           !equals_ignoring_ascii_case(name, WIDE_LITERAL("cmd"));
}

// The system's classes of .bat and .cmd files.
bool is_batch_class(const WCHAR *class_name) {
    return equals_ignoring_ascii_case(class_name, WIDE_LITERAL("batfile")) ||
           equals_ignoring_ascii_case(class_name, WIDE_LITERAL("cmdfile"));
}

} // namespace

bool is_batch_file(const WCHAR *file) {
    return has_file_suffix(file, WIDE_LITERAL(".bat")) ||
           has_file_suffix(file, WIDE_LITERAL(".cmd"));
}

// - a class decides what runs, whatever the file;
// - what a shortcut starts is recorded inside it, which the command does
//   not read: it cannot be known;
// - a name that the search missed is resolved by the shell: a registered
//   program that takes its arguments as given is known, anything else may
//   be a batch file;
// - a batch file that was found is started by the command itself.
BatchHandling batch_handling(const WCHAR *file, bool file_found, const WCHAR *class_name) {
    if (class_name != nullptr) {
        return is_batch_class(class_name) ? BatchHandling::plain_arguments_only
                                          : BatchHandling::none;
    }
    if (has_file_suffix(file, WIDE_LITERAL(".lnk"))) {
        return BatchHandling::plain_arguments_only;
    }
    if (!file_found) {
        const WCHAR *program = registered_program(file);
        return program != nullptr && takes_arguments_as_given(program)
                   ? BatchHandling::none
                   : BatchHandling::plain_arguments_only;
    }
    return is_batch_file(file) ? BatchHandling::interpreter : BatchHandling::none;
}

bool is_plain_argument(WideView argument) {
    return argument.find_first_of(WIDE_LITERAL("\"%^&|<>!\r\n")) == WideView::npos;
}

bool batch_script_is_safe(WideView script) {
    return script.find_first_of(WIDE_LITERAL("%\"")) == WideView::npos;
}
