// Linux backend, processes: what a failed launch was about when that is
// another file than the one launched, kept for the command's reason
// (launch_failure_cause): a script's missing interpreter, the shell that
// stands in for cmd.exe, the opener of documents.
#include "platform/linux/files/paths.h"
#include "platform/linux/process/processes.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct FailureCause {
    bool named = false;
    WideString file; // empty: the file launched
    WideString note; // empty: none
};

// Named by a step of the launch service that runs now, not yet kept.
FailureCause named_cause;

// The cause of the last failure of the file `given` with `error`. The
// command asks for the first name it tried after the retries of others,
// each of which may have a cause of its own.
struct KeptCause {
    DWORD error;
    WideString given;
    FailureCause cause;
};

std::vector<KeptCause> kept_causes;

WideView view_of(LPCWSTR text) {
    return text == nullptr ? WideView() : WideView(text);
}

std::vector<KeptCause>::iterator kept_for(WideView given) {
    return std::find_if(kept_causes.begin(), kept_causes.end(),
                        [given](const KeptCause &kept) { return kept.given == given; });
}

} // namespace

void name_failure_cause(std::string_view unix_file, WideString note) {
    WideString file =
        unix_file.starts_with('/') ? windows_path_of(unix_file) : windows_separators(unix_file);
    named_cause = {true, std::move(file), std::move(note)};
}

void keep_failure_cause(DWORD error, LPCWSTR given) {
    auto kept = kept_for(view_of(given));
    if (kept != kept_causes.end()) {
        kept_causes.erase(kept);
    }
    if (error != ERROR_SUCCESS && named_cause.named) {
        kept_causes.push_back({error, WideString(view_of(given)), std::move(named_cause)});
    }
    named_cause = {};
}

LaunchFailureCause launch_failure_cause(DWORD error, LPCWSTR file) {
    auto kept = kept_for(view_of(file));
    if (kept == kept_causes.end() || kept->error != error) {
        return {file, nullptr};
    }
    const FailureCause &cause = kept->cause;
    return {cause.file.empty() ? file : cause.file.c_str(),
            cause.note.empty() ? nullptr : cause.note.c_str()};
}
