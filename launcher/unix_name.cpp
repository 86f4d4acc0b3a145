#include "launcher/unix_name.h"

#include "launcher/launch_settings.h"
#include "messages/messages.h"
#include "platform/wide_text.h"

#include <cstdlib>

namespace {

const WCHAR UNIX_NAMESPACE[] = WIDE_LITERAL("\\\\?\\unix");

// Out of memory the name fails as the command's other allocations do.
LPWSTR allocate_text(DWORD size, const WCHAR *target) {
    auto *text = static_cast<LPWSTR>(std::malloc(size * sizeof(WCHAR)));
    if (text == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, target);
    }
    return text;
}

// A name that the platform could not translate for lack of memory fails
// as the command's own allocations do; any other failure is a name that
// cannot be translated.
[[noreturn]] void fail_translation(const WCHAR *target) {
    DWORD error = GetLastError();
    if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) {
        fatal_string_error(error, target);
    }
    fatal_string(MSG_UNIX_NAME_FAILED);
}

// The final path of the open file, in `name` when it fits, else in a new
// buffer of the size asked for: a name left untranslated would give the
// launch a folder that does not exist.
LPWSTR final_path_of(HANDLE file, LPWSTR name, DWORD size, const WCHAR *target) {
    DWORD result = GetFinalPathNameByHandleW(file, name, size, 0);
    if (result > size) {
        std::free(name);
        size = result;
        name = allocate_text(size, target);
        result = GetFinalPathNameByHandleW(file, name, size, 0);
    }
    if (result == 0 || result >= size) {
        fail_translation(target);
    }
    CloseHandle(file);
    return name;
}

// \\?\Z:\home\x.txt is Z:\home\x.txt; a path without a drive letter, such
// as \\?\UNC\server\share\x.txt, keeps its prefix.
LPWSTR without_prefix(LPWSTR final_path) {
    std::size_t length = wide_length(final_path);
    return length > 6 && final_path[5] == WCHAR(':') ? final_path + 4 : final_path;
}

// The folder of `file`: Z:\home\x.txt gives Z:\home. A drive root keeps its
// backslash, since Z: alone would be the current directory of the drive.
LPWSTR folder_of(const WCHAR *file, const WCHAR *target) {
    const WCHAR *last_backslash = wide_find_last(file, WCHAR('\\'));
    std::size_t length = last_backslash == nullptr ? 0 : last_backslash - file;
    if (length == 2 && file[1] == WCHAR(':')) {
        ++length;
    }
    LPWSTR folder = allocate_text(static_cast<DWORD>(length + 1), target);
    std::char_traits<WCHAR>::copy(folder, file, length);
    folder[length] = 0;
    return folder;
}

} // namespace

void translate_unix_name(const WCHAR *target) {
    SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    DWORD size = static_cast<DWORD>(wide_length(target)) + 9;
    LPWSTR name = allocate_text(size, target);
    wide_append(wide_append(name, UNIX_NAMESPACE), target);
    HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        fail_translation(target);
    }
    LPWSTR translated = without_prefix(final_path_of(file, name, size, target));
    exec_info.lpFile = translated;
    if (exec_info.lpDirectory == nullptr) {
        exec_info.lpDirectory = folder_of(translated, target);
    }
    exec_info.fMask &= ~SEE_MASK_FLAG_NO_UI;
}
