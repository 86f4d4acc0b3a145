// Linux backend: the standard handles, console output, the OEM code page
// and its conversion, and WriteFile.
#include "platform/posix/console.h"

#include "platform/posix/errors.h"
#include "platform/posix/utf.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// They live for the whole process: closing one leaves the descriptor open.
DescriptorHandle standard_streams[] = {
    {{HandleKind::standard_stream, nullptr}, STDIN_FILENO},
    {{HandleKind::standard_stream, nullptr}, STDOUT_FILENO},
    {{HandleKind::standard_stream, nullptr}, STDERR_FILENO},
};

// The descriptor behind a standard stream, or -1.
int descriptor_of(HANDLE handle) {
    auto *stream = handle_object<DescriptorHandle>(handle, HandleKind::standard_stream);
    return stream == nullptr ? -1 : stream->fd;
}

} // namespace

DWORD write_all(int fd, const void *bytes, std::size_t size) {
    // SIGPIPE is ignored only during the write: a child started later must
    // not inherit the ignored disposition.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    const char *next = static_cast<const char *>(bytes);
    DWORD error = ERROR_SUCCESS;
    while (size > 0) {
        ssize_t written = write(fd, next, size);
        if (written < 0 && errno != EINTR) {
            error = error_of_write(errno);
            break;
        }
        if (written > 0) {
            next += written;
            size -= static_cast<std::size_t>(written);
        }
    }
    sigaction(SIGPIPE, &previous, nullptr);
    return error;
}

HANDLE GetStdHandle(DWORD std_handle) {
    switch (std_handle) {
    case STD_INPUT_HANDLE:
        return &standard_streams[0];
    case STD_OUTPUT_HANDLE:
        return &standard_streams[1];
    case STD_ERROR_HANDLE:
        return &standard_streams[2];
    default:
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    }
}

namespace {

// Converts and writes `text` in pieces through a buffer of its own, so
// that no allocation stands between a message and the terminal.
DWORD write_text(int fd, WideView text) {
    constexpr std::size_t PIECE_UNITS = 256;
    // No unit takes more than three bytes, nor a surrogate pair more than four.
    char bytes[PIECE_UNITS * 3];
    while (!text.empty()) {
        std::size_t units = std::min(text.size(), PIECE_UNITS);
        // A surrogate pair stays within one piece.
        if (units < text.size() && is_high_surrogate(text[units - 1])) {
            --units;
        }
        DWORD error = write_all(fd, bytes, write_bytes(text.substr(0, units), bytes));
        if (error != ERROR_SUCCESS) {
            return error;
        }
        text.remove_prefix(units);
    }
    return ERROR_SUCCESS;
}

} // namespace

// A console is a terminal here; its text goes out as UTF-8.
BOOL WriteConsoleW(HANDLE console_output, const void *buffer, DWORD chars_to_write,
                   LPDWORD chars_written, LPVOID) {
    int fd = descriptor_of(console_output);
    if (fd < 0 || isatty(fd) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD error = write_text(fd, WideView(static_cast<const WCHAR *>(buffer), chars_to_write));
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    if (chars_written != nullptr) {
        *chars_written = chars_to_write;
    }
    return TRUE;
}

// The terminal and the files of this system speak UTF-8.
UINT GetOEMCP() {
    return CP_UTF8;
}

// `flags` are accepted and ignored: text that is not valid UTF-16 turns
// back into the bytes it came from rather than being refused or replaced.
int WideCharToMultiByte(UINT code_page, DWORD, LPCWSTR wide_text, int wide_count,
                        LPSTR multi_byte_text, int multi_byte_size, LPCSTR default_char,
                        BOOL *used_default_char) {
    // As on Windows, UTF-8 takes no default character.
    if (code_page != CP_UTF8 || wide_text == nullptr || wide_count == 0 || wide_count < -1 ||
        multi_byte_size < 0 || (multi_byte_text == nullptr && multi_byte_size != 0) ||
        default_char != nullptr || used_default_char != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A count of -1 converts the terminating NUL as well.
    std::size_t units =
        wide_count == -1 ? wide_length(wide_text) + 1 : static_cast<std::size_t>(wide_count);
    // Converted in place: a message's bytes need no allocation here.
    WideView text(wide_text, units);
    std::size_t size = write_bytes(text, nullptr);
    if (multi_byte_size == 0) {
        return static_cast<int>(size);
    }
    if (size > static_cast<std::size_t>(multi_byte_size)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    write_bytes(text, multi_byte_text);
    return static_cast<int>(size);
}

// Overlapped writes do not exist here; the last argument is ignored.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes_to_write, LPDWORD bytes_written, void *) {
    int fd = descriptor_of(file);
    if (bytes_written != nullptr) {
        *bytes_written = 0;
    }
    if (fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD error = write_all(fd, buffer, bytes_to_write);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    if (bytes_written != nullptr) {
        *bytes_written = bytes_to_write;
    }
    return TRUE;
}
