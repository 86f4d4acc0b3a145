// Console output on Linux: the standard handles, terminals, pipes, files
// and the UTF-8 conversion.
#include "messages/messages.h"
#include "platform/posix/windows_extras.h"
#include "tests/support/run.h"
#include "tests/support/terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {

// Standard output goes to `fd` while the object lives.
struct StdoutTo {
    // Keeps a duplicate of the real standard output for the destructor to put back. `fd` stays the
    // caller's to close.
    explicit StdoutTo(int fd) : saved(dup(STDOUT_FILENO)) {
        // Text that stdio still holds belongs to the old output; unflushed, it could come out on
        // `fd` and be taken for the output under test.
        std::fflush(stdout);
        dup2(fd, STDOUT_FILENO);
    }
    ~StdoutTo() {
        // Nothing is flushed here, so text left in stdio's buffer within the scope would come out
        // on the restored output.
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    int saved;
};

struct Pipe {
    Pipe() {
        // EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    }
    ~Pipe() {
        close(fds[0]);
        close(fds[1]);
    }
    int fds[2];
};

BOOL write_console(const std::u16string &text, DWORD *written) {
    // The handle is fetched on each call, while the caller's StdoutTo is in force. The length is
    // in UTF-16 units, without the NUL.
    return WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), text.data(),
                         static_cast<DWORD>(text.size()), written, nullptr);
}

TEST(Console, WriteConsoleOnATerminalWritesUtf8) {
    RawTerminal terminal = open_raw_terminal();
    const std::u16string text = u"Grüße, 世界 😀\nline two";
    DWORD written = 0;
    BOOL result = FALSE;
    {
        // The scope holds just the call. Results are checked after it, since a failed check prints
        // to standard output and would end up in the terminal or pipe.
        StdoutTo redirect(terminal.slave);
        result = write_console(text, &written);
    }
    EXPECT_NE(result, FALSE);
    // Counted in UTF-16 units, not in the bytes sent: the emoji is two units but four bytes.
    EXPECT_EQ(written, text.size());
    EXPECT_EQ(pending_bytes(terminal.master), utf8_of(text));
    close(terminal.slave);
    close(terminal.master);
}

TEST(Console, WriteConsoleOnAPipeFailsAndWritesNothing) {
    Pipe pipe;
    DWORD written = 7;
    // Starts as the opposite of what is expected, so the FALSE must come from the call.
    BOOL result = TRUE;
    SetLastError(0);
    {
        StdoutTo redirect(pipe.fds[1]);
        result = write_console(u"text", &written);
    }
    EXPECT_EQ(result, FALSE);
    // A pipe is no console. The refusal must come before any byte is sent, so that a caller can
    // write the text another way without doubling it.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(pending_bytes(pipe.fds[0]), "");
}

TEST(Console, StandardHandles) {
    struct Row {
        DWORD which;
        bool valid;
    };
    // The three standard numbers are -10, -11 and -12; -13 is the first one past them.
    const Row rows[] = {
        {STD_INPUT_HANDLE, true},         {STD_OUTPUT_HANDLE, true},
        {STD_ERROR_HANDLE, true},         {0, false},
        {static_cast<DWORD>(-13), false},
    };
    for (const Row &row : rows) {
        HANDLE handle = GetStdHandle(row.which);
        // A failure may show as INVALID_HANDLE_VALUE or as null, and neither counts as a handle.
        EXPECT_EQ(handle != INVALID_HANDLE_VALUE && handle != nullptr, row.valid) << row.which;
    }
    EXPECT_NE(GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE));
    EXPECT_EQ(GetOEMCP(), CP_UTF8);
}

TEST(Console, WriteOutputToAPipeIsUtf8AsItStands) {
    struct Row {
        std::u16string text;
        std::string bytes;
    };
    // The bytes of "Größe" are split into two literals because a hexadecimal escape takes every
    // hex digit that follows: "\x9fe" would be read as one escape. In the last row a unit 0xDC00 +
    // byte turns back into that single byte, 0xDCFF into FF.
    const Row rows[] = {
        {u"", ""},
        {u"a\nb\n", "a\nb\n"},
        {u"Größe: ", "Gr\xc3\xb6\xc3\x9f"
                     "e: "},
        {u"\xdcff\xdc80", "\xff\x80"}, // bytes of a name that is not UTF-8
    };
    for (const Row &row : rows) {
        // A new pipe for each row, so that no bytes of the row before are left in it.
        Pipe pipe;
        {
            StdoutTo redirect(pipe.fds[1]);
            write_output(row.text.c_str());
        }
        EXPECT_EQ(pending_bytes(pipe.fds[0]), row.bytes) << row.bytes;
    }
}

TEST(Console, WriteOutputOfEmptyTextTouchesNoStream) {
    // A closed standard output would make any write fail with EBADF; an
    // empty text must not even try.
    int saved = dup(STDOUT_FILENO);
    // Flushed while the descriptor is still open; afterwards the pending text could not be
    // written.
    std::fflush(stdout);
    close(STDOUT_FILENO);
    // Cleared after fflush and close, which may set errno themselves, and read again before dup2
    // for the same reason.
    errno = 0;
    write_output(u"");
    int error = errno;
    // Restored before the check, so that a failure can be printed.
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(error, 0);
}

TEST(WideCharToMultiByte, Sizes) {
    struct Row {
        std::u16string text;
        int count; // -1: through the NUL
        int size;
    };
    // A count of -1 includes the NUL, so "abc" takes 3 + 1 = 4 bytes; any other count converts
    // just that many units and adds none. The emoji's two units make one sequence of four bytes,
    // not two of three.
    const Row rows[] = {
        {u"abc", 3, 3}, {u"abc", 2, 2}, {u"abc", -1, 4},   {u"é", 1, 2},
        {u"€", 1, 3},   {u"😀", 2, 4},   {u"\xdcff", 1, 1}, {u"a\nb", 3, 3},
    };
    for (const Row &row : rows) {
        // A null output of size 0 asks for the size and writes nothing.
        EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, row.text.c_str(), row.count, nullptr, 0, nullptr,
                                      nullptr),
                  row.size)
            << utf8_of(row.text);
    }
}

TEST(WideCharToMultiByte, ConvertsIntoABufferThatIsLargeEnough) {
    char bytes[8] = {};
    // 2 + 3 = 5 bytes fill the given size exactly. No NUL is added for a counted input, hence the
    // explicit length in the comparison below.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"é€", 2, bytes, 5, nullptr, nullptr), 5);
    EXPECT_EQ(std::string(bytes, 5), "\xc3\xa9\xe2\x82\xac");
    SetLastError(0);
    // One byte short is a failure with 0, not a count of what would have fitted.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"é€", 2, bytes, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(WideCharToMultiByte, RefusesWhatItCannotDo) {
    BOOL used = FALSE;
    struct Row {
        UINT code_page;
        int count;
        const char *default_char;
        BOOL *used_default;
        int output_size; // of a null output
    };
    // Each row breaks one rule: another code page, an empty input, a count below -1, a default
    // character or its flag, which Windows does not allow with CP_UTF8, and a null output that
    // claims 8 bytes.
    const Row rows[] = {
        {1252, 1, nullptr, nullptr, 0},     {CP_UTF8, 0, nullptr, nullptr, 0},
        {CP_UTF8, -2, nullptr, nullptr, 0}, {CP_UTF8, 1, "?", nullptr, 0},
        {CP_UTF8, 1, nullptr, &used, 0},    {CP_UTF8, 1, nullptr, nullptr, 8},
    };
    for (const Row &row : rows) {
        SetLastError(0);
        EXPECT_EQ(WideCharToMultiByte(row.code_page, 0, u"a", row.count, nullptr, row.output_size,
                                      row.default_char, row.used_default),
                  0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST(WriteFile, WritesEveryByteThroughShortWrites) {
    // Far more than a pipe holds: the reader drains it while WriteFile goes on.
    Pipe pipe;
    std::string data(1 << 20, 'x');
    // Marks the run of x at steps of 4093 with changing letters (a, l, w, h and so on), so that a
    // lost, doubled or swapped piece shows in the comparison.
    for (std::size_t i = 0; i < data.size(); i += 4093) {
        data[i] = static_cast<char>('a' + i % 26);
    }
    std::string received;
    std::thread reader([&] {
        char buffer[65536];
        ssize_t count = 0;
        // Ends by the number of bytes: `pipe` keeps its write end open until the test ends, so
        // read would not report an end of file.
        while (received.size() < data.size() &&
               (count = read(pipe.fds[0], buffer, sizeof buffer)) > 0) {
            received.append(buffer, static_cast<std::size_t>(count));
        }
    });
    DWORD written = 0;
    BOOL result = FALSE;
    {
        StdoutTo redirect(pipe.fds[1]);
        result = WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), data.data(),
                           static_cast<DWORD>(data.size()), &written, nullptr);
    }
    // `received` belongs to the reader thread until this join; reading it earlier would be a data
    // race.
    reader.join();
    EXPECT_NE(result, FALSE);
    EXPECT_EQ(written, data.size());
    EXPECT_EQ(received, data);
}

TEST(WriteFile, FailuresAreReportedNotFatal) {
    struct Row {
        const char *what;
        DWORD error;
    };
    const Row rows[] = {
        {"a pipe without reader", ERROR_NO_DATA},
        {"a full disk", ERROR_DISK_FULL},
    };
    for (const Row &row : rows) {
        int fds[2] = {-1, -1};
        // Without a reader, a write fails with EPIPE and raises SIGPIPE, which by default would
        // end the test process. /dev/full opens normally and refuses each write with ENOSPC.
        if (row.error == ERROR_NO_DATA) {
            ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
            close(fds[0]);
            fds[0] = -1;
        } else {
            fds[1] = open("/dev/full", O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fds[1], 0);
        }
        SetLastError(0);
        BOOL result = TRUE;
        {
            StdoutTo redirect(fds[1]);
            DWORD written = 0;
            result = WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "abc", 3, &written, nullptr);
        }
        close(fds[1]);
        EXPECT_EQ(result, FALSE) << row.what;
        EXPECT_EQ(GetLastError(), row.error) << row.what;
        // SIGPIPE is back to what it was, for the children started later.
        struct sigaction current {};
        // A null new action only reads the current one. An ignored SIGPIPE would be inherited
        // through exec, so a child would no longer end when its reader goes away.
        sigaction(SIGPIPE, nullptr, &current);
        EXPECT_EQ(current.sa_handler, SIG_DFL) << row.what;
    }
}

TEST(WriteFile, OnlyStandardStreamsAreWritable) {
    SetLastError(0);
    // Starts at 5 to show that a refused call sets the count to 0 instead of leaving it alone.
    DWORD written = 5;
    EXPECT_EQ(WriteFile(INVALID_HANDLE_VALUE, "abc", 3, &written, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(written, 0u);
}

} // namespace
