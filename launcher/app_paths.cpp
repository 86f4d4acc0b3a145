#include "launcher/app_paths.h"

#include "launcher/shell_lookup.h"
#include "platform/wide_text.h"

namespace {

constexpr WCHAR APP_PATHS[] =
    WIDE_LITERAL("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\");
constexpr WCHAR EXE[] = WIDE_LITERAL(".exe");

// Longer names and registrations are left unread: they cannot be known.
constexpr DWORD TEXT_UNITS = 1024;

enum class Registration { absent, found, unknown };

// Writes `name` then `suffix` at `end`, with the NUL.
void append_name(WCHAR *end, WideView name, const WCHAR *suffix) {
    std::char_traits<WCHAR>::copy(end, name.data(), name.size());
    wide_append(end + name.size(), suffix);
}

// The default value of App Paths\<name><suffix> under `root`, read into
// `program` as written: an environment variable in it stays unexpanded.
Registration read_registration(HKEY root, WideView name, const WCHAR *suffix, WCHAR *program) {
    static WCHAR key[std::size(APP_PATHS) + TEXT_UNITS + std::size(EXE)];
    append_name(wide_append(key, APP_PATHS), name, suffix);
    DWORD bytes = TEXT_UNITS * sizeof(WCHAR);
    LONG status =
        RegGetValueW(root, key, nullptr, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                     nullptr, program, &bytes);
    if (status == ERROR_SUCCESS) {
        return Registration::found;
    }
    return status == ERROR_FILE_NOT_FOUND ? Registration::absent : Registration::unknown;
}

// The current user's registration comes before the machine's, the name as
// given before the name with ".exe".
Registration find_registration(WideView name, WCHAR *program) {
    const WCHAR *suffixes[] = {WIDE_LITERAL(""), EXE};
    bool has_exe =
        name.size() >= 4 && equals_ignoring_ascii_case(name.substr(name.size() - 4), EXE);
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        for (std::size_t i = 0; i < (has_exe ? 1 : 2); ++i) {
            Registration registration = read_registration(root, name, suffixes[i], program);
            if (registration != Registration::absent) {
                return registration;
            }
        }
    }
    return Registration::absent;
}

} // namespace

// Only a bare name is looked up under App Paths.
const WCHAR *registered_program(const WCHAR *name) {
    static WCHAR program[TEXT_UNITS];
    WideView bare(name);
    if (bare.empty() || bare.size() >= TEXT_UNITS ||
        bare.find_first_of(WIDE_LITERAL("\\/:")) != WideView::npos) {
        return nullptr;
    }
    if (find_registration(bare, program) != Registration::found || shell_finds_file_first(name)) {
        return nullptr;
    }
    return program;
}
