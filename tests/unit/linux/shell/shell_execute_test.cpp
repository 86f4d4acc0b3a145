#include "platform/linux/text/utf.h"
#include "platform/windows_api.h"

#include <gtest/gtest.h>

namespace {

TEST(ShellExecute, FailuresCarryTheShellNumberAndTheSystemError) {
    struct Case {
        const WCHAR *verb;
        const WCHAR *file;
        const WCHAR *directory;
        ULONG_PTR instance;
        DWORD last_error;
    };
    const Case cases[] = {
        {WIDE_LITERAL("print"), WIDE_LITERAL("Z:\\bin\\true"), nullptr, SE_ERR_NOASSOC,
         ERROR_NO_ASSOCIATION},
        {WIDE_LITERAL("open"), WIDE_LITERAL("Z:\\tovik-no-such-file.txt"), nullptr, SE_ERR_FNF,
         ERROR_FILE_NOT_FOUND},
        {WIDE_LITERAL("open"), WIDE_LITERAL("Z:\\tovik-no-such-dir\\x.txt"), nullptr, SE_ERR_PNF,
         ERROR_PATH_NOT_FOUND},
        {WIDE_LITERAL("open"), WIDE_LITERAL("C:\\x.txt"), nullptr, SE_ERR_PNF,
         ERROR_PATH_NOT_FOUND},
        {WIDE_LITERAL("open"), WIDE_LITERAL("Z:\\bin\\true"), WIDE_LITERAL("Z:\\tovik-no-dir"),
         SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
    };
    for (const Case &c : cases) {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpVerb = c.verb;
        info.lpFile = c.file;
        info.lpDirectory = c.directory;
        SetLastError(0);
        EXPECT_EQ(ShellExecuteExW(&info), FALSE) << bytes_from_utf16(c.file);
        EXPECT_EQ(reinterpret_cast<ULONG_PTR>(info.hInstApp), c.instance)
            << bytes_from_utf16(c.file);
        EXPECT_EQ(GetLastError(), c.last_error) << bytes_from_utf16(c.file);
        EXPECT_EQ(info.hProcess, nullptr);
    }
}

TEST(ShellExecute, AProgramStartsAsAWaitableChild) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = WIDE_LITERAL("OPEN");
    info.lpFile = WIDE_LITERAL("false");
    ASSERT_EQ(ShellExecuteExW(&info), TRUE);
    EXPECT_GT(reinterpret_cast<ULONG_PTR>(info.hInstApp), 32u);
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD exit_code = 0;
    EXPECT_NE(GetExitCodeProcess(info.hProcess, &exit_code), 0);
    EXPECT_EQ(exit_code, 1u);
    CloseHandle(info.hProcess);
}

} // namespace
