// Standard error as a runtime that fully buffers it when it is redirected
// (the Windows runtime does), in a process that ends through an
// ExitProcess that flushes no stream: a trace record must reach the file
// before the end.
#include "launcher/entry.h"
#include "tests/double/recording.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

TEST(StandardError, ARecordIsWrittenBeforeTheCommandEnds) {
    recording = Recording{};
    std::fflush(stderr);
    char file_name[] = "/tmp/tovik-stderr-XXXXXX";
    int file = mkstemp(file_name);
    ASSERT_GE(file, 0);
    int saved = dup(2);
    dup2(file, 2);
    static char buffer[BUFSIZ];
    std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
    WCHAR program[] = u"tovik";
    WCHAR option[] = u"/nosuchoption";
    WCHAR *argv[] = {program, option, nullptr};
    WCHAR *environment[] = {nullptr};
    UINT code = 0;
    try {
        wmain(2, argv, environment);
    } catch (const ProcessExit &exit) {
        code = exit.exit_code;
    }
    // Read as the command left it, before anything here writes or flushes.
    std::string written(4096, '\0');
    ssize_t count = pread(file, written.data(), written.size(), 0);
    dup2(saved, 2);
    close(saved);
    close(file);
    unlink(file_name);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    EXPECT_EQ(code, 1U);
    written.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    EXPECT_NE(written.find("err:tovik:parse_command_line Unknown option 'L\"/nosuchoption\"'"),
              std::string::npos)
        << written;
}

} // namespace
