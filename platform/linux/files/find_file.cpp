// Linux backend: FindFirstFileW and FindClose over a Unix directory.
#include "platform/linux/files/paths.h"
#include "platform/linux/runtime/runtime.h"
#include "platform/linux/runtime/system_calls.h"
#include "platform/linux/text/utf.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// An open search; FindClose releases it.
struct FindHandle : HandleHeader {
    int folder;
};

void close_find(HandleHeader *self) {
    auto *find = static_cast<FindHandle *>(self);
    close(find->folder);
    std::free(find);
}

// The entries of an open folder, read in blocks straight from the kernel:
// opendir would cost one call more for every folder that a search tries.
struct Listing {
    int folder;
    ssize_t size = 0;
    ssize_t offset = 0;
    alignas(dirent) char block[32768]; // left unset: the kernel fills it
};

// The name of the next entry, or null after the last.
const char *next_name(Listing &listing) {
    if (listing.offset >= listing.size) {
        listing.size = kernel::folder_entries(listing.folder, listing.block, sizeof(listing.block));
        listing.offset = 0;
        if (listing.size <= 0) {
            return nullptr;
        }
    }
    const auto *entry = reinterpret_cast<const dirent *>(listing.block + listing.offset);
    listing.offset += entry->d_reclen;
    return entry->d_name;
}

bool wildcards_match(WideView pattern, WideView name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = WideView::npos;
    std::size_t star_name = 0;
    // On a mismatch the last '*' takes one more unit and matching resumes
    // after it.
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == WCHAR('*')) {
            star = p++;
            star_name = n;
        } else if (p < pattern.size() && (pattern[p] == WCHAR('?') || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star != WideView::npos) {
            p = star + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == WCHAR('*')) {
        ++p;
    }
    return p == pattern.size();
}

// Where the file-name part of `path` begins: after its last separator, or
// after the drive of Z:name.
std::size_t name_start(WideView path) {
    std::size_t separator = path.find_last_of(WIDE_LITERAL("\\/"));
    if (separator != WideView::npos) {
        return separator + 1;
    }
    return path.size() >= 2 && path[1] == WCHAR(':') ? 2 : 0;
}

void fill_find_data(int folder, const char *name, LPWIN32_FIND_DATAW find_data) {
    *find_data = WIN32_FIND_DATAW{};
    struct stat status;
    if (fstatat(folder, name, &status, 0) == 0) {
        find_data->dwFileAttributes = file_attributes_of(status);
        auto size = static_cast<ULONGLONG>(status.st_size);
        find_data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        find_data->nFileSizeLow = static_cast<DWORD>(size);
    }
    // A Unix name has at most 255 bytes, so it fits even when every byte
    // shows as a unit of its own.
    WideString wide_name = windows_separators(name);
    std::size_t length = std::min<std::size_t>(wide_name.size(), MAX_PATH - 1);
    std::char_traits<WCHAR>::copy(find_data->cFileName, wide_name.c_str(), length);
}

// The bytes that every name matching `pattern` begins with: its text up to
// the first wildcard (before a final ".*", which may match nothing), short
// of a high surrogate that a wildcard parts from its pair. Names without
// them need no conversion.
std::string literal_prefix(WideView pattern) {
    std::size_t end = pattern.find_first_of(WIDE_LITERAL("*?"));
    if (pattern.ends_with(WIDE_LITERAL(".*"))) {
        end = std::min(end, pattern.size() - 2);
    }
    WideView literal = pattern.substr(0, end);
    if (!literal.empty() && is_high_surrogate(literal.back())) {
        literal.remove_suffix(1);
    }
    return unix_separators(literal);
}

// The entry that a pattern ending in ".*" names exactly, when it exists. On
// Windows a folder lists in name order, where a name comes before every
// longer name it begins, so it is the first match; looking it up spares
// reading a large folder.
std::optional<std::string> exact_entry(int folder, WideView pattern) {
    if (!pattern.ends_with(WIDE_LITERAL(".*"))) {
        return std::nullopt;
    }
    WideView exact = pattern.substr(0, pattern.size() - 2);
    if (exact.empty() || exact.find_first_of(WIDE_LITERAL("*?")) != WideView::npos) {
        return std::nullopt;
    }
    std::string name = unix_separators(exact);
    struct stat status;
    // A form that no Unix name is shown in never matches a listing.
    if (windows_separators(name) != exact ||
        fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return name;
}

// The name of the first entry of `folder` that matches `pattern`.
std::optional<std::string> first_match(int folder, WideView pattern) {
    if (std::optional<std::string> exact = exact_entry(folder, pattern)) {
        return exact;
    }
    std::string prefix = literal_prefix(pattern);
    Listing listing;
    listing.folder = folder;
    while (const char *name = next_name(listing)) {
        if (std::string_view(name).starts_with(prefix) &&
            name_matches_pattern(pattern, windows_separators(name))) {
            return name;
        }
    }
    return std::nullopt;
}

HANDLE fail(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// Names are matched in the form the system shows them in, where a '"' or
// ':' is carried; typed as it is, it names the same character. '*' and
// '?' stay wildcards.
WideString shown_pattern(WideView pattern) {
    WideString shown;
    while (!pattern.empty()) {
        std::size_t wildcard = std::min(pattern.find_first_of(WIDE_LITERAL("*?")), pattern.size());
        shown += shown_form(pattern.substr(0, wildcard));
        shown.append(pattern.substr(wildcard, 1));
        pattern.remove_prefix(std::min(wildcard + 1, pattern.size()));
    }
    return shown;
}

} // namespace

bool name_matches_pattern(WideView pattern, WideView name) {
    if (wildcards_match(pattern, name)) {
        return true;
    }
    std::size_t size = pattern.size();
    return size >= 2 && pattern.substr(size - 2) == WIDE_LITERAL(".*") &&
           wildcards_match(pattern.substr(0, size - 2), name);
}

HANDLE FindFirstFileW(LPCWSTR file_name, LPWIN32_FIND_DATAW find_data) {
    WideView path(file_name);
    std::size_t start = name_start(path);
    WideString pattern = shown_pattern(path.substr(start));
    if (pattern.empty()) {
        return fail(ERROR_FILE_NOT_FOUND);
    }
    std::optional<std::string> folder =
        start == 0 ? std::string(".") : unix_path_of(path.substr(0, start));
    if (!folder) {
        return fail(ERROR_PATH_NOT_FOUND);
    }
    int directory = kernel::open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        bool missing = errno == ENOENT || errno == ENOTDIR;
        return fail(missing ? ERROR_PATH_NOT_FOUND : path_error_of(errno, *folder));
    }
    if (std::optional<std::string> name = first_match(directory, pattern)) {
        auto *find = static_cast<FindHandle *>(std::malloc(sizeof(FindHandle)));
        if (find == nullptr) {
            close(directory);
            return fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        *find = FindHandle{{HandleKind::find, close_find}, directory};
        fill_find_data(directory, name->c_str(), find_data);
        return find;
    }
    close(directory);
    return fail(ERROR_FILE_NOT_FOUND);
}

BOOL FindClose(HANDLE find_file) {
    auto *handle = handle_object<FindHandle>(find_file, HandleKind::find);
    if (handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    handle->close(handle);
    return TRUE;
}
