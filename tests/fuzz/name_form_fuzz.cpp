// Fuzzes the Windows form of Unix names: every Unix name survives the
// round trip, its Windows form holds no character that a Windows name
// cannot hold, and the form shown for a typed name names the same file.
//
// The input is one Unix name (a NUL stands for '/', which no component
// holds); read as UTF-16, two bytes a unit, it is also a typed name.
#include "platform/linux/files/paths.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool is_forbidden(WCHAR unit) {
    return unit < 0x20 || unit == u'"' || unit == u'*' || unit == u'?' || unit == u'<' ||
           unit == u'>' || unit == u'|' || unit == u':';
}

void check_unix_name(std::string name) {
    for (char &unit : name) {
        unit = unit == 0 ? '/' : unit;
    }
    WideString windows = windows_separators(name);
    for (WCHAR unit : windows) {
        if (is_forbidden(unit) || unit == u'/') {
            std::abort();
        }
    }
    if (unix_separators(windows) != name || shown_form(windows) != windows) {
        std::abort();
    }
}

void check_typed_name(const std::uint8_t *data, std::size_t size) {
    WideString typed(size / 2, 0);
    std::memcpy(typed.data(), data, typed.size() * sizeof(WCHAR));
    for (WCHAR &unit : typed) {
        unit = unit == 0 ? u'\\' : unit;
    }
    if (unix_separators(shown_form(typed)) != unix_separators(typed)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    check_unix_name(std::string(reinterpret_cast<const char *>(data), size));
    check_typed_name(data, size);
    return 0;
}
