#include "launcher/batch_route.h"

bool interpreter_runs_batch_files = TOVIK_INTERPRETER_RUNS_BATCH_FILES != 0;

namespace {

// The platform drops trailing dots and blanks from a file name.
bool has_suffix(const WCHAR *file, WideView lower_case_suffix) {
    WideView name(file);
    while (!name.empty() && (name.back() == WCHAR('.') || name.back() == WCHAR(' '))) {
        name.remove_suffix(1);
    }
    return name.size() >= lower_case_suffix.size() &&
           equals_ignoring_ascii_case(name.substr(name.size() - lower_case_suffix.size()),
                                      lower_case_suffix);
}

// The system's classes of .bat and .cmd files.
bool is_batch_class(const WCHAR *class_name) {
    return equals_ignoring_ascii_case(class_name, WIDE_LITERAL("batfile")) ||
           equals_ignoring_ascii_case(class_name, WIDE_LITERAL("cmdfile"));
}

} // namespace

bool is_batch_file(const WCHAR *file) {
    return has_suffix(file, WIDE_LITERAL(".bat")) || has_suffix(file, WIDE_LITERAL(".cmd"));
}

// - a class decides what runs, whatever the file;
// - a name that the search missed is resolved by the shell, which may find
//   a batch file; what a shortcut starts is recorded inside it, which the
//   command does not read: both cannot be known;
// - a batch file that was found is started by the command itself.
BatchHandling batch_handling(const WCHAR *file, bool file_found, const WCHAR *class_name) {
    if (class_name != nullptr) {
        return is_batch_class(class_name) ? BatchHandling::plain_arguments_only
                                          : BatchHandling::none;
    }
    if (!file_found || has_suffix(file, WIDE_LITERAL(".lnk"))) {
        return BatchHandling::plain_arguments_only;
    }
    return is_batch_file(file) ? BatchHandling::interpreter : BatchHandling::none;
}

bool is_plain_argument(WideView argument) {
    return argument.find_first_of(WIDE_LITERAL("\"%^&|<>!\r\n")) == WideView::npos;
}

bool batch_script_is_safe(WideView script) {
    return script.find_first_of(WIDE_LITERAL("%\"")) == WideView::npos;
}
