// Linux backend: FindFirstFileW and FindClose over a Unix directory.
#include "platform/posix/find_file.h"

#include "platform/posix/file_attributes.h"
#include "platform/posix/handles.h"
#include "platform/posix/paths.h"
#include "platform/posix/utf.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// An open search; FindClose releases it.
struct FindHandle {
    // Must stay the first member: close_find gets a pointer to it and casts that back to the whole
    // FindHandle.
    PosixHandle base;
    DIR *directory;
};

// Reached through `close` in the handle. The directory goes first, because its pointer lives in
// the memory freed next.
void close_find(PosixHandle *self) {
    auto *find = reinterpret_cast<FindHandle *>(self);
    closedir(find->directory);
    std::free(find);
}

// Greedy, with one point to return to. For "*ab" against "aab", 'b' fails on the second 'a', so
// the star takes the first 'a' and "ab" then matches the rest.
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
            // Only the latest star is retried: whatever an earlier one could still take, this one
            // can take as well.
            p = star + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be stars, which match nothing:
    // "run*" matches "run".
    while (p < pattern.size() && pattern[p] == WCHAR('*')) {
        ++p;
    }
    return p == pattern.size();
}

// Where the file-name part of `path` begins: after its last separator, or
// after the drive of Z:name.
std::size_t name_start(WideView path) {
    // Z:\dir\*.txt gives 7, Z:*.txt gives 2 and *.txt gives 0.
    std::size_t separator = path.find_last_of(WIDE_LITERAL("\\/"));
    if (separator != WideView::npos) {
        return separator + 1;
    }
    return path.size() >= 2 && path[1] == WCHAR(':') ? 2 : 0;
}

void fill_find_data(DIR *directory, const char *name, LPWIN32_FIND_DATAW find_data) {
    *find_data = WIN32_FIND_DATAW{};
    struct stat status;
    // Looks the name up in the open directory and follows links. When it fails, as for a dangling
    // link, attributes and size stay zero but the name is still filled in.
    if (fstatat(dirfd(directory), name, &status, 0) == 0) {
        find_data->dwFileAttributes = file_attributes_of(status);
        auto size = static_cast<ULONGLONG>(status.st_size);
        // A file of 5 GiB, 0x140000000 bytes, gives 1 here and 0x40000000 in the low half.
        find_data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        find_data->nFileSizeLow = static_cast<DWORD>(size);
    }
    // A Unix name has at most 255 bytes, so it always fits.
    WideString wide_name = utf16_from_bytes(name);
    // Leaves at least the last unit untouched; the zeroed structure supplies the NUL.
    std::size_t length = std::min<std::size_t>(wide_name.size(), MAX_PATH - 1);
    std::char_traits<WCHAR>::copy(find_data->cFileName, wide_name.c_str(), length);
}

HANDLE fail(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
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
    WideView pattern = path.substr(start);
    // A path that ends in a separator names no file to look for.
    if (pattern.empty()) {
        return fail(ERROR_FILE_NOT_FOUND);
    }
    std::optional<std::string> folder =
        start == 0 ? std::string(".") : unix_path_of(path.substr(0, start));
    if (!folder) {
        return fail(ERROR_PATH_NOT_FOUND);
    }
    DIR *directory = opendir(folder->c_str());
    if (directory == nullptr) {
        // A folder that is not there is told apart from a folder without a match, which ends in
        // ERROR_FILE_NOT_FOUND below.
        bool missing = errno == ENOENT || errno == ENOTDIR;
        return fail(missing ? ERROR_PATH_NOT_FOUND : path_error_of(errno, *folder));
    }
    // Entries come in the directory's own order, "." and ".." among them, and the first match ends
    // the search.
    while (dirent *entry = readdir(directory)) {
        if (name_matches_pattern(pattern, utf16_from_bytes(entry->d_name))) {
            auto *find = static_cast<FindHandle *>(std::malloc(sizeof(FindHandle)));
            if (find == nullptr) {
                // No handle owns the directory yet, so it is closed here.
                closedir(directory);
                return fail(ERROR_NOT_ENOUGH_MEMORY);
            }
            *find = FindHandle{{HandleKind::find, close_find}, directory};
            // `entry` belongs to the directory stream, so its name is read while that is still
            // open.
            fill_find_data(directory, entry->d_name, find_data);
            return find;
        }
    }
    closedir(directory);
    return fail(ERROR_FILE_NOT_FOUND);
}

BOOL FindClose(HANDLE find_file) {
    PosixHandle *handle = posix_handle(find_file);
    if (handle == nullptr || handle->kind != HandleKind::find) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Frees the handle itself, so nothing may use it afterwards.
    handle->close(handle);
    return TRUE;
}
