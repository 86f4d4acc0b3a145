// Linux backend: the standard handles, console output in the locale's
// codeset (the console's and the OEM code page), and WriteFile.
#include "platform/linux/console/console.h"

#include "platform/linux/runtime/errors.h"
#include "platform/linux/runtime/system_calls.h"
#include "platform/linux/text/code_pages.h"
#include "platform/linux/text/utf.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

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

bool is_standard_stream(HANDLE handle) {
    return descriptor_of(handle) >= 0;
}

// A descriptor that a child inherits is one without close-on-exec. The
// standard streams are the only handles here that a child can be handed,
// and it always gets them.
BOOL SetHandleInformation(HANDLE object, DWORD mask, DWORD flags) {
    int fd = descriptor_of(object);
    if (fd < 0 || (mask & ~HANDLE_FLAG_INHERIT) != 0) {
        SetLastError(fd < 0 ? ERROR_INVALID_HANDLE : ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    int descriptor_flags = (flags & HANDLE_FLAG_INHERIT) != 0 ? 0 : FD_CLOEXEC;
    if ((mask & HANDLE_FLAG_INHERIT) != 0 && fcntl(fd, F_SETFD, descriptor_flags) != 0) {
        SetLastError(error_from_errno(errno));
        return FALSE;
    }
    return TRUE;
}

namespace {

// Converts and writes `text` in pieces through a buffer of its own, so
// that no allocation stands between a message and the terminal.
DWORD write_text(int fd, WideView text, UINT code_page) {
    constexpr std::size_t PIECE_UNITS = 256;
    // No unit takes more than three bytes, nor a surrogate pair more than four.
    char bytes[PIECE_UNITS * 3];
    while (!text.empty()) {
        std::size_t units = std::min(text.size(), PIECE_UNITS);
        // A surrogate pair stays within one piece.
        if (units < text.size() && is_high_surrogate(text[units - 1])) {
            --units;
        }
        std::size_t size = write_in_code_page(text.substr(0, units), code_page, bytes);
        DWORD error = write_all(fd, bytes, size);
        if (error != ERROR_SUCCESS) {
            return error;
        }
        text.remove_prefix(units);
    }
    return ERROR_SUCCESS;
}

} // namespace

DWORD write_in_locale_codeset(int fd, WideView text) {
    return write_text(fd, text, locale_code_page());
}

// A console is a terminal here; its text goes out in the locale's codeset.
BOOL WriteConsoleW(HANDLE console_output, const void *buffer, DWORD chars_to_write,
                   LPDWORD chars_written, LPVOID) {
    int fd = descriptor_of(console_output);
    if (fd < 0 || isatty(fd) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD error =
        write_in_locale_codeset(fd, WideView(static_cast<const WCHAR *>(buffer), chars_to_write));
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    if (chars_written != nullptr) {
        *chars_written = chars_to_write;
    }
    return TRUE;
}

// The console is the controlling terminal, whether or not standard output
// goes to it, and it speaks the locale's codeset; a process without one has
// no console, and 0 says so, as for a Windows process that has none.
UINT GetConsoleOutputCP() {
    int terminal = kernel::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    close(terminal);
    return locale_code_page();
}

// The terminal and the files of this system speak the locale's codeset.
UINT GetOEMCP() {
    return locale_code_page();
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
