// Linux backend, paths and files: the Windows path model on the Unix file
// system, file attributes, and the wildcard rules of the find.
#pragma once

#include "platform/linux/runtime/windows_extras.h"
#include "platform/wide_text.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

// The Windows path model on the Unix file system. Drive Z: is the Unix root;
// both '\' and '/' separate.

bool is_path_separator(WCHAR unit);

// The Unix path that a Windows path names: Z:\home\x is /home/x, \\?\Z:\x
// is /x, \\?\unix/x is /x, a path without a drive stays relative to the
// current directory (or the root, after a leading separator). Nothing for a
// drive other than Z: or a UNC name, which this system does not have.
std::optional<std::string> unix_path_of(WideView windows_path);

// Where the Unix path of a Windows path comes from: `text` as it is, or
// with unix_separators' mapping when `mapped`. Nothing where unix_path_of
// gives nothing.
struct UnixPathSource {
    WideView text;
    bool mapped;
};
std::optional<UnixPathSource> unix_path_source(WideView windows_path);

// The Unix path of a Windows path as unix_path_of gives it, held on the
// stack when it is short: a look-up per candidate allocates nothing.
class UnixPath {
  public:
    UnixPath() = default;
    UnixPath(const UnixPath &) = delete;
    UnixPath &operator=(const UnixPath &) = delete;

    // False where unix_path_of gives nothing.
    bool set(WideView windows_path);
    const char *c_str() const {
        return path;
    }
    std::string_view view() const {
        return {path, length};
    }

  private:
    static constexpr std::size_t SHORT_UNITS = 512;
    char short_path[3 * SHORT_UNITS + 1];
    std::string long_path;
    const char *path = short_path;
    std::size_t length = 0;
};

// The Z:\ form of an absolute Unix path: /home/x is Z:\home\x.
WideString windows_path_of(std::string_view unix_path);

// A Unix path in Windows form, with backslashes for its slashes: a/b is
// a\b. A unit that a Windows name cannot hold (" \ * ? < > | : and the
// control characters) is carried as U+F000 plus the unit, so that none can
// close a quote or split a component: a\b is a U+F05C b. A name that holds
// U+F000 to U+F07F itself shows their bytes (U+DC80 + byte), so that no two
// Unix names share a Windows form.
WideString windows_separators(std::string_view unix_path);

// The same form appended to `path`.
void append_windows_separators(std::string_view unix_path, WideString &path);

// The form in which the system shows the name that a typed unit names:
// a character that a Windows name cannot hold, typed as it is, is carried;
// a carrier that carries none of them names the bytes of its UTF-8 form
// and shows them. Other units, separators included, stay.
WideString shown_form(WideView typed);

// The Unix name that the Windows form `path` names: both separators become
// '/', and a carried unit is itself again; a " * ? < > | or ':' typed as it
// is names the file of that name.
std::string unix_separators(WideView path);

// The same mapping unit for unit into `out`, which has room for the units
// of `path`; returns their count.
std::size_t write_unix_separators(WideView path, WCHAR *out);

// The current directory, or "." when it is gone.
std::string unix_current_directory();

// `path` made absolute: a relative one is taken from `directory`, which is
// the current directory when empty and lies below it when relative.
std::string absolute_path(const std::string &path, const std::string &directory);

// Whether a bare name is looked for in the current directory: unless
// NoDefaultCurrentDirectoryInExePath is set, as on Windows.
bool current_directory_searched();

// The Windows error for a failed lookup of `unix_path` with this errno: a
// missing file is ERROR_FILE_NOT_FOUND, a missing folder on the way to it
// ERROR_PATH_NOT_FOUND.
DWORD path_error_of(int unix_error, const std::string &unix_path);

// The look-ups of this run that found nothing. The search asks
// GetFileAttributesW for every candidate; the shell's open, which a name
// that the search did not find reaches next, would look for it and for each
// suffix of the retry along PATH again: it asks here first. A file that
// appears in between is missed, as it would have been a moment earlier.

// Whether GetFileAttributesW found nothing at `unix_path` in this run.
bool looked_up_in_vain(std::string_view unix_path);

// The whole text of the file at `path`, read by hand: a stream would bring
// the runtime's locale machinery into the command, whose start relocates
// it. Nothing when it cannot be opened.
std::optional<std::string> file_text(const std::string &path);

// Windows file attributes from the Unix file status.

// A folder is FILE_ATTRIBUTE_DIRECTORY; a file that nobody may write is
// FILE_ATTRIBUTE_READONLY; anything else is FILE_ATTRIBUTE_NORMAL.
DWORD file_attributes_of(const struct stat &status);

// The Windows wildcard rules of FindFirstFileW.

// '*' matches any run of units, '?' any one unit, everything else itself,
// case-sensitively as the Unix file system compares; a pattern ending in
// ".*" also matches whatever the pattern before ".*" matches, so "run.*"
// matches "run".
bool name_matches_pattern(WideView pattern, WideView name);
