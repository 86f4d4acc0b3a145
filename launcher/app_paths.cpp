#include "launcher/app_paths.h"

#include "launcher/shell_lookup.h"
#include "platform/wide_text.h"

#include <cstdlib>

namespace {

constexpr WCHAR APP_PATHS[] =
    WIDE_LITERAL("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\");
constexpr WCHAR EXE[] = WIDE_LITERAL(".exe");

// Longer names are left unread: no key has one.
constexpr DWORD TEXT_UNITS = 1024;

// The program registered last, in a block that grows to what the registry
// says a registration needs; it lives until the process ends.
LPWSTR program = nullptr;
DWORD program_bytes = 0;

enum class Registration { absent, found, unknown };

// Writes `name` then `suffix` at `end`, with the NUL.
void append_name(WCHAR *end, WideView name, const WCHAR *suffix) {
    std::char_traits<WCHAR>::copy(end, name.data(), name.size());
    wide_append(end + name.size(), suffix);
}

// Makes room for `bytes` in the program's block; false when memory runs
// out.
bool make_room(DWORD bytes) {
    if (bytes <= program_bytes) {
        return true;
    }
    auto *grown = static_cast<LPWSTR>(std::realloc(program, bytes));
    if (grown == nullptr) {
        return false;
    }
    program = grown;
    program_bytes = bytes;
    return true;
}

// The default value of App Paths\<name><suffix> under `root`, read into
// `program` as written: an environment variable in it stays unexpanded.
// Asked without a buffer, the registry gives the size the value needs; one
// that changed size in between cannot be known.
Registration read_registration(HKEY root, WideView name, const WCHAR *suffix) {
    constexpr DWORD FLAGS = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    static WCHAR key[std::size(APP_PATHS) + TEXT_UNITS + std::size(EXE)];
    append_name(wide_append(key, APP_PATHS), name, suffix);
    DWORD bytes = 0;
    LONG status = RegGetValueW(root, key, nullptr, FLAGS, nullptr, nullptr, &bytes);
    if (status == ERROR_SUCCESS) {
        status = make_room(bytes)
                     ? RegGetValueW(root, key, nullptr, FLAGS, nullptr, program, &bytes)
                     : static_cast<LONG>(ERROR_OUTOFMEMORY);
    }
    if (status == ERROR_SUCCESS) {
        return Registration::found;
    }
    return status == ERROR_FILE_NOT_FOUND ? Registration::absent : Registration::unknown;
}

// The current user's registration comes before the machine's, the name as
// given before the name with ".exe".
Registration find_registration(WideView name) {
    const WCHAR *suffixes[] = {WIDE_LITERAL(""), EXE};
    bool has_exe =
        name.size() >= 4 && equals_ignoring_ascii_case(name.substr(name.size() - 4), EXE);
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        for (std::size_t i = 0; i < (has_exe ? 1 : 2); ++i) {
            Registration registration = read_registration(root, name, suffixes[i]);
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
    WideView bare(name);
    if (bare.empty() || bare.size() >= TEXT_UNITS ||
        bare.find_first_of(WIDE_LITERAL("\\/:")) != WideView::npos) {
        return nullptr;
    }
    if (find_registration(bare) != Registration::found || shell_finds_file_first(name)) {
        return nullptr;
    }
    return program;
}
