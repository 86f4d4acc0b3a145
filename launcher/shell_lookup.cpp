#include "launcher/shell_lookup.h"

#include "launcher/launch_settings.h"
#include "launcher/search.h"
#include "launcher/system_folders.h"
#include "messages/messages.h"
#include "platform/wide_text.h"

#include <cstdlib>

namespace {

// The name as given, then the shell's own suffixes, in PATHEXT's form.
constexpr WCHAR SHELL_SUFFIXES[] = WIDE_LITERAL(";.pif;.com;.exe;.bat;.lnk;.cmd");

// PATHEXT's bound in the search; a longer value is not read.
constexpr DWORD PATHEXT_SIZE = 8192;

// The folders the shell may take for its current working directory, put
// at `folders`: the command's own and, when the open is given one,
// lpDirectory. Returns how many there are.
std::size_t working_folders(const WCHAR **folders) {
    const WCHAR *directory = launch_settings.exec_info.lpDirectory;
    folders[0] = WIDE_LITERAL(".");
    if (directory == nullptr || directory[0] == 0) {
        return 1;
    }
    folders[1] = directory;
    return 2;
}

bool exists(const WCHAR *path) {
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// Whether `folder` holds `name` itself, where `name_counts`, or `name`
// followed by a non-empty entry of `suffixes`.
bool folder_holds(const WCHAR *folder, WideView name, bool name_counts, WideView suffixes) {
    std::size_t folder_length = wide_length(folder);
    // The separator, the name, the longest entry and the NUL fit.
    std::size_t units = folder_length + name.size() + suffixes.size() + 2;
    auto *candidate = static_cast<LPWSTR>(std::malloc(units * sizeof(WCHAR)));
    if (candidate == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, launch_settings.exec_info.lpFile);
    }
    std::char_traits<WCHAR>::copy(candidate, folder, folder_length);
    candidate[folder_length] = WCHAR('\\');
    WCHAR *suffix_point = candidate + folder_length + 1 + name.size();
    std::char_traits<WCHAR>::copy(candidate + folder_length + 1, name.data(), name.size());
    *suffix_point = 0;
    bool held = name_counts && exists(candidate);
    while (!held && !suffixes.empty()) {
        WideView entry = take_list_entry(suffixes);
        std::char_traits<WCHAR>::copy(suffix_point, entry.data(), entry.size());
        suffix_point[entry.size()] = 0;
        held = !entry.empty() && exists(candidate);
    }
    std::free(candidate);
    return held;
}

// The suffixes of programs, the shell's and PATHEXT's.
WideView program_suffixes() {
    static WCHAR list[std::size(SHELL_SUFFIXES) + PATHEXT_SIZE];
    WCHAR *value = wide_append(list, SHELL_SUFFIXES) + 1;
    DWORD length = GetEnvironmentVariableW(WIDE_LITERAL("PATHEXT"), value, PATHEXT_SIZE);
    if (length == 0 || length >= PATHEXT_SIZE) {
        return SHELL_SUFFIXES;
    }
    value[-1] = WCHAR(';');
    return WideView(list, value + length - list);
}

// Whether `name` ends in one of `suffixes`.
bool has_one_of(WideView name, WideView suffixes) {
    while (!suffixes.empty()) {
        WideView entry = take_list_entry(suffixes);
        if (!entry.empty() && has_file_suffix(name, entry)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool shell_finds_file_first(const WCHAR *name) {
    LPWSTR windows = system_folder(GetWindowsDirectoryW, WIDE_LITERAL(""), name);
    LPWSTR system = system_folder(GetSystemDirectoryW, WIDE_LITERAL(""), name);
    bool found = windows == nullptr || system == nullptr;
    const WCHAR *folders[4];
    std::size_t count = working_folders(folders);
    folders[count++] = windows;
    folders[count++] = system;
    for (std::size_t i = 0; !found && i < count; ++i) {
        found = folder_holds(folders[i], name, true, SHELL_SUFFIXES);
    }
    std::free(windows);
    std::free(system);
    if (found) {
        return true;
    }
    // Only this answer reads the path, so it goes back at once.
    LPWSTR on_path = nullptr;
    found = search_path_with_suffixes(name, SHELL_SUFFIXES, &on_path) != FALSE;
    std::free(on_path);
    return found;
}

void refuse_program_in_working_folder() {
    const WCHAR *file = launch_settings.exec_info.lpFile;
    if (wide_find_any(file, WIDE_LITERAL("/\\:")) != nullptr ||
        NeedCurrentDirectoryForExePathW(file) != FALSE) {
        return;
    }
    WideView suffixes = program_suffixes();
    bool name_runs = has_one_of(file, suffixes);
    const WCHAR *folders[2];
    std::size_t count = working_folders(folders);
    for (std::size_t i = 0; i < count; ++i) {
        if (folder_holds(folders[i], file, name_runs, suffixes)) {
            fatal_string_error(ERROR_FILE_NOT_FOUND, file);
        }
    }
}
