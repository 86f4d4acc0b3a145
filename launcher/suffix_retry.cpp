#include "launcher/suffix_retry.h"

#include "launcher/failed_launch.h"
#include "launcher/launch_settings.h"
#include "launcher/shell_route.h"
#include "messages/messages.h"
#include "platform/wide_text.h"

#include <cstdlib>
#include <cstring>

namespace {

// Opens lpFile, the candidate, with each non-empty entry of `suffixes`
// written at `suffix_point`, until one opens.
bool open_with_suffixes(WideView suffixes, WCHAR *suffix_point, WCHAR *const *arguments) {
    while (!suffixes.empty()) {
        WideView entry = take_list_entry(suffixes);
        if (entry.empty()) {
            continue;
        }
        std::memcpy(suffix_point, entry.data(), entry.size() * sizeof(WCHAR));
        suffix_point[entry.size()] = 0;
        if (shell_open(arguments) != 0) {
            return true;
        }
    }
    return false;
}

// Like every block of the command it lives until the process ends; held
// here, since nothing else points at it once the retry is over.
LPWSTR pathext_value = nullptr;

} // namespace

// Tries each PATHEXT entry after the plain name; returns on a success.
void retry_with_suffixes(DWORD first_error, const WCHAR *plain_name, WCHAR *const *arguments) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    DWORD value_size = GetEnvironmentVariableW(WIDE_LITERAL("PATHEXT"), nullptr, 0);
    if (value_size == 0) {
        fail_launch(first_error, plain_name);
    }
    pathext_value = static_cast<LPWSTR>(std::malloc(value_size * sizeof(WCHAR)));
    if (pathext_value == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, plain_name);
    }
    // Reading again may find a value that grew in between; then it is cut.
    pathext_value[0] = 0;
    if (GetEnvironmentVariableW(WIDE_LITERAL("PATHEXT"), pathext_value, value_size) >= value_size) {
        pathext_value[value_size - 1] = 0;
    }
    // No entry is longer than the value: the name, any entry and a NUL fit.
    std::size_t name_length = wide_length(plain_name);
    auto *candidate = static_cast<LPWSTR>(std::malloc((name_length + value_size) * sizeof(WCHAR)));
    if (candidate == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, plain_name);
    }
    std::memcpy(candidate, plain_name, name_length * sizeof(WCHAR));
    exec_info.lpFile = candidate;
    if (!open_with_suffixes(pathext_value, candidate + name_length, arguments)) {
        fail_launch(first_error, plain_name);
    }
}
