// The double's model of the Windows machine: see system_model.h.
#include "tests/double/system_model.h"

#include "platform/wide_text.h"
#include "tests/double/recording.h"

#include <vector>

extern "C" DWORD __real_GetFileAttributesW(LPCWSTR file_name);

namespace {

// The files under C:\ are the fake ones; others are the real ones.
bool exists(const std::u16string &path) {
    if (path.starts_with(u"C:\\")) {
        return recording.files.contains(path);
    }
    return __real_GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::u16string> path_folders() {
    std::u16string value(8192, u'\0');
    DWORD length = GetEnvironmentVariableW(u"PATH", value.data(), 8192);
    value.resize(length < 8192 ? length : 0);
    std::vector<std::u16string> folders;
    WideView rest(value);
    while (!rest.empty()) {
        WideView entry = take_list_entry(rest);
        if (!entry.empty()) {
            folders.emplace_back(entry);
        }
    }
    return folders;
}

// The default value of `key` under either root, the current user's first;
// the registry compares key names without case.
const std::u16string *registered(std::u16string key) {
    for (char16_t &unit : key) {
        unit = ascii_lower(unit);
    }
    for (const auto *keys : {&recording.current_user_keys, &recording.machine_keys}) {
        for (const auto &[name, value] : *keys) {
            if (equals_ignoring_ascii_case(name, key)) {
                return &value.text;
            }
        }
    }
    return nullptr;
}

} // namespace

std::u16string shell_resolution(const SHELLEXECUTEINFOW &exec_info) {
    std::u16string file = exec_info.lpFile;
    if (file.find_first_of(u"\\/:") != std::u16string::npos) {
        return file;
    }
    bool given = exec_info.lpDirectory != nullptr && exec_info.lpDirectory[0] != 0;
    std::vector<std::u16string> folders{given && recording.system.shell_working_directory ==
                                                     ShellWorkingDirectory::the_opens
                                            ? std::u16string(exec_info.lpDirectory)
                                            : std::u16string(u"."),
                                        u"C:\\Windows", u"C:\\Windows\\system32"};
    for (std::u16string &folder : path_folders()) {
        folders.push_back(std::move(folder));
    }
    for (const std::u16string &folder : folders) {
        for (const char16_t *suffix : {u"", u".pif", u".com", u".exe", u".bat", u".lnk", u".cmd"}) {
            std::u16string candidate = folder + u"\\" + file + suffix;
            if (exists(candidate)) {
                return candidate;
            }
        }
    }
    for (const std::u16string &name : {file, file + u".exe"}) {
        if (const std::u16string *program = registered(app_paths_key(name))) {
            return *program;
        }
    }
    return file;
}
