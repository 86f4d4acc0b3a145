// What the Windows driver, the Windows probe and the Windows-only cases
// share: texts between UTF-8 and the system's UTF-16, the quoting of one
// argument, and the environment.
#pragma once

#include "tests/support/lossless_text.h"

#include <windows.h>

#include <map>
#include <string>

// The command under test: tovik.exe of the build the suite belongs to.
std::wstring tovik_file();

struct RunOptions;
struct RunResult;

// Runs tovik.exe with `line` as its whole command line, or with `typed`
// after its quoted name, as a user types it: the text reaches the command
// as it stands, not as the driver would quote arguments.
RunResult run_tovik_line(const std::wstring &line, const RunOptions &options);
RunResult run_tovik_typed(const std::wstring &typed, const RunOptions &options);

inline std::wstring wide(const std::string &bytes) {
    std::u16string text = utf16_of_bytes(bytes);
    return std::wstring(text.begin(), text.end());
}

inline std::string narrow(const std::wstring &text) {
    return bytes_of_utf16(std::u16string(text.begin(), text.end()));
}

// One argument as the runtime's rules split it back:
// - quoted when it is empty or holds a blank or a double quote;
// - a double quote is escaped, with the backslashes before it doubled;
// - a closing quote doubles the backslashes before it.
// a\"b c -> "a\\\"b c"
inline std::wstring quoted_argument(const std::wstring &argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t unit : argument) {
        if (unit == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(unit == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += unit;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

// Environment names compare without regard to case, in the order of their
// upper-case units.
struct NameOrder {
    bool operator()(const std::wstring &a, const std::wstring &b) const {
        return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                    static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
    }
};

// The process's own environment, by name; the entries of drives' current
// folders ("=C:") are kept as they are.
inline std::map<std::wstring, std::wstring, NameOrder> current_environment() {
    std::map<std::wstring, std::wstring, NameOrder> variables;
    LPWCH block = GetEnvironmentStringsW();
    for (const wchar_t *entry = block; *entry != 0; entry += wcslen(entry) + 1) {
        std::wstring text = entry;
        std::size_t equals = text.find(L'=', 1);
        variables[text.substr(0, equals)] =
            equals == std::wstring::npos ? L"" : text.substr(equals + 1);
    }
    FreeEnvironmentStringsW(block);
    return variables;
}
