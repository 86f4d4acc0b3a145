#include "platform/linux/files/paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

struct UnixPathCase {
    std::u16string windows;
    std::optional<std::string> unix_path;
};

const UnixPathCase UNIX_PATH_CASES[] = {
    {u"Z:\\home\\user\\notes.txt", "/home/user/notes.txt"},
    {u"z:/home/user", "/home/user"},
    {u"Z:\\", "/"},
    {u"Z:", "."},
    {u"Z:bin\\tool", "bin/tool"},
    {u"\\usr\\bin", "/usr/bin"},
    {u"bin\\tool", "bin/tool"},
    {u"\\\\?\\Z:\\home\\x", "/home/x"},
    {u"\\\\?\\unix/home/x", "/home/x"},
    {u"\\\\?\\unix", "/"},
    {u"\\\\?\\UNC\\server\\share\\x", std::nullopt},
    {u"\\\\server\\share\\x", std::nullopt},
    {u"C:\\Windows", std::nullopt},
    {u"Z:\\caf\u00e9\\\xdcff", "/caf\xc3\xa9/\xff"},
    // typed as they are, the characters a Windows name cannot hold name
    // themselves; carried, the same; '/' and '\\' always separate
    {u"Z:\\a\"b\\*?<>|\\c:d", "/a\"b/*?<>|/c:d"},
    {u"Z:\\a\xf022\x0062\\\xf02a\xf03f\xf03c\xf03e\xf07c\\c\xf03a\x0064", "/a\"b/*?<>|/c:d"},
    {u"Z:\\back\xf05cslash\\t\xf009", "/back\\slash/t\t"},
    {u"a:b", std::nullopt},
    // a carrier of no such character stays itself
    {u"Z:\\u\xf041\\\xf000\xf02f", "/u\xef\x81\x81/\xef\x80\x80\xef\x80\xaf"},
};

TEST(PathsTest, UnixPathOfAWindowsPath) {
    for (const UnixPathCase &row : UNIX_PATH_CASES) {
        EXPECT_EQ(unix_path_of(row.windows), row.unix_path) << row.unix_path.value_or("none");
    }
}

// The look-ups' form on the stack says the same, for short paths and for
// those that do not fit there (600 units, each of three bytes).
TEST(PathsTest, UnixPathOnTheStackIsUnixPathOf) {
    std::vector<std::u16string> paths;
    for (const UnixPathCase &row : UNIX_PATH_CASES) {
        paths.push_back(row.windows);
    }
    paths.push_back(u"Z:\\" + std::u16string(600, u'\u00e9'));
    paths.push_back(u"Z:\\" + std::u16string(510, u'\xf02a'));
    paths.push_back(u"\\\\?\\unix/" + std::u16string(512, u'\u20ac'));
    for (const std::u16string &path : paths) {
        UnixPath unix_path;
        std::optional<std::string> expected = unix_path_of(path);
        ASSERT_EQ(unix_path.set(path), expected.has_value()) << expected.value_or("none");
        if (expected) {
            EXPECT_EQ(unix_path.c_str(), *expected);
        }
    }
}

struct WindowsPathCase {
    std::string unix_path;
    std::u16string windows;
};

const WindowsPathCase WINDOWS_PATH_CASES[] = {
    {"/", u"Z:\\"},
    {"/home/user", u"Z:\\home\\user"},
    {"/opt/a;b/", u"Z:\\opt\\a;b\\"},
    {"/tmp/\xff", u"Z:\\tmp\\\xdcff"},
    {"/q\"dir/a\\b", u"Z:\\q\xf022\x0064ir\\a\xf05c\x0062"},
    {"/*?<>|:", u"Z:\\\xf02a\xf03f\xf03c\xf03e\xf07c\xf03a"},
    {"/\x01\t\x1f\x7f", u"Z:\\\xf001\xf009\xf01f\x007f"},
    // a name that holds a carrier shows its bytes, so it cannot be taken for
    // the character carried: U+F022, U+F041, U+F07F, then U+F080
    {"/\xef\x80\xa2\xef\x81\x81\xef\x81\xbf\xef\x82\x80",
     u"Z:\\\xdcef\xdc80\xdca2\xdcef\xdc81\xdc81\xdcef\xdc81\xdcbf\xf080"},
};

TEST(PathsTest, WindowsPathOfAUnixPath) {
    for (const WindowsPathCase &row : WINDOWS_PATH_CASES) {
        EXPECT_EQ(windows_path_of(row.unix_path), row.windows) << row.unix_path;
        EXPECT_EQ(unix_path_of(windows_path_of(row.unix_path)), row.unix_path);
    }
}

struct ErrorCase {
    int unix_error;
    std::string path;
    DWORD expected;
};

const ErrorCase ERROR_CASES[] = {
    {ENOENT, "/tmp/no-such-file", ERROR_FILE_NOT_FOUND},
    {ENOENT, "/no-such-folder/file", ERROR_PATH_NOT_FOUND},
    {ENOTDIR, "/etc/passwd/x", ERROR_PATH_NOT_FOUND},
    {EACCES, "/root/x", ERROR_ACCESS_DENIED},
    {ENAMETOOLONG, "/x", ERROR_FILENAME_EXCED_RANGE},
    {ELOOP, "/x", ERROR_CANT_ACCESS_FILE},
};

TEST(PathsTest, WindowsErrorOfAFailedLookup) {
    for (const ErrorCase &row : ERROR_CASES) {
        EXPECT_EQ(path_error_of(row.unix_error, row.path), row.expected) << row.path;
    }
}

} // namespace
