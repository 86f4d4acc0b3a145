#include "platform/linux/runtime/windows_extras.h"
#include "platform/windows_api.h"
#include "tests/support/scratch_tree.h"

#include <gtest/gtest.h>

namespace {

struct PathValueCase {
    std::string unix_value;
    std::u16string windows_value;
};

const PathValueCase PATH_VALUE_CASES[] = {
    {"/usr/bin:/bin", u"Z:\\usr\\bin;Z:\\bin"},
    {"/", u"Z:\\"},
    {"bin:../tools/x", u"bin;..\\tools\\x"},
    {"/a::/b:", u"Z:\\a;.;Z:\\b;."},
    {"/opt/My;Dir:/bin", u"\"Z:\\opt\\My;Dir\";Z:\\bin"},
    {"my;dir/x:;", u"\"my;dir\\x\";\";\""},
    {"/opt/caf\xc3\xa9:/opt/\xff", u"Z:\\opt\\caf\u00e9;Z:\\opt\\\xdcff"},
};

std::u16string value_of(const char16_t *name) {
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    std::u16string value(size, u'\0');
    DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    EXPECT_EQ(length + 1, size);
    value.resize(length);
    return value;
}

TEST(EnvironmentTest, PathIsShownInItsWindowsForm) {
    for (const PathValueCase &row : PATH_VALUE_CASES) {
        ScopedVariable path("PATH", row.unix_value);
        EXPECT_EQ(value_of(u"PATH"), row.windows_value) << row.unix_value;
    }
}

// A value is typed text, as the command line is: U+F02A in it is that
// character, never the carrier of '*'.
TEST(EnvironmentTest, OtherVariablesAreTheUnixValueConverted) {
    ScopedVariable pathext("PATHEXT", ".exe;.Sh;/x:y");
    EXPECT_EQ(value_of(u"PATHEXT"), u".exe;.Sh;/x:y");
    ScopedVariable carrier("PATHEXT", ".\xef\x80\xaa;.\xc3\xa9");
    EXPECT_EQ(value_of(u"PATHEXT"), u".\xdcef\xdc80\xdcaa;.\u00e9");
}

// Windows always has PATHEXT set: unset or empty here, the system's list
// answers, with an empty piece last; the environment stays as it is.
TEST(EnvironmentTest, AnUnsetOrEmptyPathextIsTheSystemsList) {
    {
        ScopedVariable unset("PATHEXT", std::nullopt);
        EXPECT_EQ(value_of(u"PATHEXT"), u".bat;.com;.cmd;.exe;");
        EXPECT_EQ(std::getenv("PATHEXT"), nullptr);
    }
    ScopedVariable empty("PATHEXT", "");
    EXPECT_EQ(value_of(u"PATHEXT"), u".bat;.com;.cmd;.exe;");
    EXPECT_STREQ(std::getenv("PATHEXT"), "");
}

TEST(EnvironmentTest, LengthOrNeededSizeOrNothing) {
    ScopedVariable value("TOVIK_TEST_VALUE", "abc");
    ScopedVariable empty("TOVIK_TEST_EMPTY", "");
    ScopedVariable unset("TOVIK_TEST_UNSET", std::nullopt);
    WCHAR buffer[8] = u"xxxxxxx";
    // buffer size -> result: the length when it fits, else the size needed.
    EXPECT_EQ(GetEnvironmentVariableW(u"TOVIK_TEST_VALUE", buffer, 3), 4u);
    EXPECT_EQ(std::u16string(buffer), u"xxxxxxx");
    EXPECT_EQ(GetEnvironmentVariableW(u"TOVIK_TEST_VALUE", buffer, 4), 3u);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(GetEnvironmentVariableW(u"TOVIK_TEST_EMPTY", buffer, 8), 0u);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(GetEnvironmentVariableW(u"TOVIK_TEST_UNSET", buffer, 8), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
    EXPECT_EQ(GetEnvironmentVariableW(u"tovik_test_value", buffer, 8), 0u);
}

} // namespace
