// Console output on Linux: the standard handles, terminals, pipes and
// files.
#include "messages/messages.h"
#include "platform/linux/runtime/windows_extras.h"
#include "tests/support/run.h"
#include "tests/support/scratch_tree.h"
#include "tests/support/terminal.h"
#include "tests/unit/linux/code_page_numbers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

namespace {

// Standard output goes to `fd` while the object lives.
struct StdoutTo {
    // The old standard output is duplicated before it is replaced. Text still buffered in stdio is
    // flushed first, or it would later come out on `fd`. The caller keeps `fd` and has to close it
    // itself.
    explicit StdoutTo(int fd) : saved(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        dup2(fd, STDOUT_FILENO);
    }
    ~StdoutTo() {
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    // A second descriptor of the original standard output, owned by the object until the
    // destructor puts it back.
    int saved;
};

// A pipe whose two ends are closed with the object. Both ends are close-on-exec, so a program
// started meanwhile does not hold them open.
struct Pipe {
    Pipe() {
        // An ASSERT cannot be used in a constructor, since it returns from the function.
        EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    }
    ~Pipe() {
        close(fds[0]);
        close(fds[1]);
    }
    // The read end, then the write end.
    int fds[2];
};

// Lengths are in UTF-16 units, both the one passed and the one reported, and no terminating null
// is counted.
BOOL write_console(const std::u16string &text, DWORD *written) {
    return WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), text.data(),
                         static_cast<DWORD>(text.size()), written, nullptr);
}

TEST(Console, WriteConsoleOnATerminalWritesUtf8) {
    ScopedVariable locale("LC_ALL", "C.UTF-8");
    RawTerminal terminal = open_raw_terminal();
    const std::u16string text = u"Grüße, 世界 😀\nline two";
    DWORD written = 0;
    BOOL result = FALSE;
    {
        // The redirection ends with this block, before the expectations, so that their failure
        // messages reach the real standard output and not the terminal under test.
        StdoutTo redirect(terminal.slave);
        result = write_console(text, &written);
    }
    EXPECT_NE(result, FALSE);
    // The count is of UTF-16 units, not of bytes written: this text has 21 units, the emoji being
    // two of them, but 29 bytes in UTF-8.
    EXPECT_EQ(written, text.size());
    EXPECT_EQ(pending_bytes(terminal.master), utf8_of(text));
    close(terminal.slave);
    close(terminal.master);
}

TEST(Console, WriteConsoleOnAPipeFailsAndWritesNothing) {
    Pipe pipe;
    DWORD written = 7;
    // The result and the last error start with values other than the expected ones, so a call that
    // leaves them alone cannot pass.
    BOOL result = TRUE;
    SetLastError(0);
    {
        StdoutTo redirect(pipe.fds[1]);
        result = write_console(u"text", &written);
    }
    EXPECT_EQ(result, FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(pending_bytes(pipe.fds[0]), "");
}

TEST(Console, StandardHandles) {
    struct Row {
        DWORD which;
        bool valid;
    };
    const Row rows[] = {
        {STD_INPUT_HANDLE, true},         {STD_OUTPUT_HANDLE, true},
        {STD_ERROR_HANDLE, true},         {0, false},
        {static_cast<DWORD>(-13), false},
    };
    for (const Row &row : rows) {
        HANDLE handle = GetStdHandle(row.which);
        // A number that names no standard stream may give either null or INVALID_HANDLE_VALUE; the
        // row asks only that it is no usable handle.
        EXPECT_EQ(handle != INVALID_HANDLE_VALUE && handle != nullptr, row.valid) << row.which;
    }
    EXPECT_NE(GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE));
}

// A standard stream is inheritable where its descriptor has no
// close-on-exec; no other handle can be handed to a child here.
TEST(Console, AStandardStreamIsMadeInheritableByItsDescriptor) {
    // The copy is taken before the flag is changed. The dup2 at the end restores the descriptor
    // and also clears close-on-exec on it, whatever state the test left.
    int saved = dup(STDERR_FILENO);
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    EXPECT_TRUE(SetHandleInformation(error, HANDLE_FLAG_INHERIT, 0));
    // The two flags are opposites: taking inheritance away sets FD_CLOEXEC, and granting it clears
    // the flag again.
    EXPECT_EQ(fcntl(STDERR_FILENO, F_GETFD), FD_CLOEXEC);
    EXPECT_TRUE(SetHandleInformation(error, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT));
    EXPECT_EQ(fcntl(STDERR_FILENO, F_GETFD), 0);
    // Any bit but HANDLE_FLAG_INHERIT is tried here on a valid handle, so the refusal is "not
    // supported" and not "invalid handle".
    EXPECT_FALSE(SetHandleInformation(error, 2, 2));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(SetHandleInformation(INVALID_HANDLE_VALUE, HANDLE_FLAG_INHERIT, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    dup2(saved, STDERR_FILENO);
    close(saved);
}

// The codeset of LC_ALL, LC_CTYPE or LANG, the first one set, by any name
// of its charmap, in any case, with or without '-' and '_'; ASCII for the
// C locale, a locale without a codeset and a codeset without a table here.
TEST(Console, TheOemCodePageIsTheLocalesCodeset) {
    struct Row {
        // In these three fields null means unset, while an empty text is set but passed over: the
        // row with an empty LC_ALL takes its code page from LC_CTYPE, not from LANG.
        const char *lc_all;
        const char *lc_ctype;
        const char *lang;
        UINT code_page;
    };
    const Row rows[] = {
        {"de_DE.UTF-8", "C", "C", CP_UTF8},
        {"", "fr_FR.ISO-8859-1", "de_DE.UTF-8", LATIN_1},
        {nullptr, nullptr, "fr_FR.iso885915@euro", LATIN_9},
        {nullptr, nullptr, "de_DE.LATIN1", LATIN_1},
        {nullptr, nullptr, "pl_PL.ISO8859-2", LATIN_2},
        {nullptr, nullptr, "ru_RU.KOI8-R", KOI8_R},
        {nullptr, nullptr, "ru_RU.cp1251", CYRILLIC},
        {nullptr, nullptr, "en_US.utf8", CP_UTF8},
        {nullptr, nullptr, "C.UTF-8", CP_UTF8},
        {nullptr, nullptr, "de_DE.ANSI_X3.4-1968", CP_US_ASCII},
        {nullptr, nullptr, "C", CP_US_ASCII},
        {nullptr, nullptr, "de_DE", CP_US_ASCII},
        {nullptr, nullptr, "ja_JP.EUC-JP", CP_US_ASCII},
        {nullptr, nullptr, "de_DE.ISO-8859-1-with-a-name-too-long", CP_US_ASCII},
        {nullptr, nullptr, nullptr, CP_US_ASCII},
    };
    for (const Row &row : rows) {
        // Keeps null and the empty text apart, since nullopt removes the variable and "" sets it
        // to nothing.
        auto value = [](const char *text) {
            return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
        };
        ScopedVariable lc_all("LC_ALL", value(row.lc_all));
        ScopedVariable lc_ctype("LC_CTYPE", value(row.lc_ctype));
        ScopedVariable lang("LANG", value(row.lang));
        EXPECT_EQ(GetOEMCP(), row.code_page) << (row.lang != nullptr ? row.lang : "(unset)");
    }
}

// The console is the controlling terminal, whether or not standard output
// goes to it, in the locale's codeset; a process without one has none.
TEST(ConsoleDeathTest, TheConsoleCodePageIsTheControllingTerminals) {
    // The statement runs in a child process, because setsid takes the controlling terminal away
    // from the whole process and a new one is then attached. The exit status carries the failed
    // checks as bits: 1 for the process without a terminal, 2 for Latin-1, 4 for UTF-8, so 6 means
    // that both codesets were wrong.
    EXPECT_EXIT(
        {
            setsid();
            int faults =
                GetConsoleOutputCP() == 0 && GetLastError() == ERROR_INVALID_HANDLE ? 0 : 1;
            RawTerminal terminal = open_raw_terminal();
            ioctl(terminal.slave, TIOCSCTTY, 0);
            setenv("LC_ALL", "fr_FR.ISO-8859-1", 1);
            faults |= GetConsoleOutputCP() == LATIN_1 ? 0 : 2;
            setenv("LC_ALL", "de_DE.UTF-8", 1);
            faults |= GetConsoleOutputCP() == CP_UTF8 ? 0 : 4;
            std::exit(faults);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Console, WriteOutputToAPipeInAUtf8LocaleIsUtf8AsItStands) {
    ScopedVariable locale("LC_ALL", "de_DE.UTF-8");
    struct Row {
        std::u16string text;
        // A unit from the lone surrogates at 0xdc80 to 0xdcff stands for one raw byte, its low
        // eight bits: 0xdcff is written as 0xff and 0xdc80 as 0x80, not as three-byte sequences.
        std::string bytes;
    };
    const Row rows[] = {
        {u"", ""},
        {u"a\nb\n", "a\nb\n"},
        {u"Größe: ", "Gr\xc3\xb6\xc3\x9f"
                     "e: "},
        {u"\xdcff\xdc80", "\xff\x80"}, // bytes of a name that is not UTF-8
    };
    for (const Row &row : rows) {
        // A new pipe for each row, so that no bytes are left over from the one before.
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
    // Text buffered earlier has to leave while the descriptor is still open; otherwise a later
    // flush would fail for a reason that is not write_output's.
    std::fflush(stdout);
    close(STDOUT_FILENO);
    errno = 0;
    write_output(u"");
    // Copied at once, because dup2 and close may set errno themselves.
    int error = errno;
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(error, 0);
}

TEST(WriteFile, WritesEveryByteThroughShortWrites) {
    // Far more than a pipe holds: the reader drains it while WriteFile goes on.
    Pipe pipe;
    // 1048576 bytes, against the 65536 that a Linux pipe holds by default.
    std::string data(1 << 20, 'x');
    // Scattered letters make lost or swapped pieces visible, which equal bytes would hide: index 0
    // holds 'a' and index 4093 holds 'l', since 4093 % 26 is 11.
    for (std::size_t i = 0; i < data.size(); i += 4093) {
        data[i] = static_cast<char>('a' + i % 26);
    }
    std::string received;
    // The reader has to run beside the writer, or WriteFile would block for good once the pipe is
    // full.
    std::thread reader([&] {
        char buffer[65536];
        ssize_t count = 0;
        // The size ends the loop, not the end of the file: pipe.fds[1] stays open in this process,
        // so read would never return 0.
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
    // `received` belongs to the reader until this join; only then may it be compared.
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
        // With its read end closed, a write to the pipe raises SIGPIPE, whose default effect would
        // end the test process; the call has to come back with an error instead.
        if (row.error == ERROR_NO_DATA) {
            ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
            close(fds[0]);
            // Marks the end as closed, so that only fds[1] is left to close below.
            fds[0] = -1;
        } else {
            // Linux fails each write to this device with ENOSPC, which stands for a disk without
            // space.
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
        // A null new action only reads the current one.
        sigaction(SIGPIPE, nullptr, &current);
        EXPECT_EQ(current.sa_handler, SIG_DFL) << row.what;
    }
}

TEST(WriteFile, OnlyStandardStreamsAreWritable) {
    SetLastError(0);
    DWORD written = 5;
    EXPECT_EQ(WriteFile(INVALID_HANDLE_VALUE, "abc", 3, &written, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The count is set to 0 even when the handle is refused, so a caller never sees the old 5.
    EXPECT_EQ(written, 0u);
}

} // namespace
