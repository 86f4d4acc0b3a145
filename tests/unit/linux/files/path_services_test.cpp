/*
 * Checks how GetFullPathNameW turns a typed name into a full Windows path, and how
 * SetCurrentDirectoryW enters a folder or reports why it cannot. The first is mostly text work:
 * names are joined to the current directory where needed, then separators and dot parts are
 * tidied, whether or not the path exists. The tests that use relative names first enter a folder
 * of the fixture's scratch tree, because the results depend on the process's current directory.
 */
#include "platform/linux/runtime/windows_extras.h"
#include "tests/support/run.h"
#include "tests/support/scratch_tree.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

namespace {

// The current directory is @\work\sub ('@' is the tree's Z:\ form).
struct FullPathCase {
    std::u16string input;
    std::u16string expected;
};

const FullPathCase FULL_PATH_CASES[] = {
    {u"tool", u"@\\work\\sub\\tool"},
    {u"bin/tool", u"@\\work\\sub\\bin\\tool"},
    {u".", u"@\\work\\sub"},
    {u"..", u"@\\work"},
    {u"..\\bin\\tool", u"@\\work\\bin\\tool"},
    {u"../bin/./tool", u"@\\work\\bin\\tool"},
    {u"a\\.\\b\\..\\c", u"@\\work\\sub\\a\\c"},
    {u"a//b\\\\\\c", u"@\\work\\sub\\a\\b\\c"},
    {u"bin\\", u"@\\work\\sub\\bin\\"},
    {u"bin/", u"@\\work\\sub\\bin\\"},
    {u"Z:", u"@\\work\\sub"},
    {u"Z:tool", u"@\\work\\sub\\tool"},
    {u"z:..\\tool", u"@\\work\\tool"},
    {u"\\", u"Z:\\"},
    {u"/", u"Z:\\"},
    {u"\\usr\\bin", u"Z:\\usr\\bin"},
    {u"/usr//bin/", u"Z:\\usr\\bin\\"},
    {u"Z:\\", u"Z:\\"},
    {u"Z:\\usr\\bin", u"Z:\\usr\\bin"},
    {u"z:\\usr\\bin\\", u"z:\\usr\\bin\\"},
    {u"Z:\\a.\\..b\\...", u"Z:\\a.\\..b\\..."},
    {u"Z:\\a\\\\b", u"Z:\\a\\b"},
    {u"Z:\\a\\b\\\\", u"Z:\\a\\b\\"},
    {u"Z:\\a\\b/", u"Z:\\a\\b\\"},
    {u"Z:\\a\\.", u"Z:\\a"},
    {u"Z:\\a\\..", u"Z:\\"},
    {u"Z:\\\\a", u"Z:\\a"},
    {u"Z:\\a\\.\\b\\..\\c", u"Z:\\a\\c"},
    {u"Z:/a/b", u"Z:\\a\\b"},
    {u"\\..\\..\\x", u"Z:\\x"},
    {u"C:tool", u"C:\\tool"},
    {u"C:\\a\\..\\..", u"C:\\"},
    {u"\\\\server\\share\\a\\..\\b", u"\\\\server\\share\\b"},
    {u"\\\\?\\Z:\\a\\..\\b", u"\\\\?\\Z:\\a\\..\\b"},
    {u"\\\\?\\unix/tmp/x", u"\\\\?\\unix/tmp/x"},
};

class FullPathTest : public testing::Test {
  protected:
    // googletest builds a new fixture object for each test, so each test gets its own tree.
    ScratchTree tree = make_scratch_tree();
    void SetUp() override {
        make_path(tree.root, "work/sub/");
    }
};

TEST_F(FullPathTest, FollowsTheWindowsRulesOnDriveZ) {
    ScopedDirectory inside(tree.root + "/work/sub");
    for (const FullPathCase &row : FULL_PATH_CASES) {
        std::u16string expected = with_root(row.expected, tree.windows);
        WCHAR buffer[400];
        DWORD length = GetFullPathNameW(row.input.c_str(), 400, buffer, nullptr);
        EXPECT_EQ(std::u16string(buffer), expected) << utf8_of(row.input);
        // The returned length leaves out the terminating null, unlike the needed size returned for
        // a buffer that is too small.
        EXPECT_EQ(length, expected.size()) << utf8_of(row.input);
    }
}

TEST_F(FullPathTest, ReportsTheNeededSizeWhenTheBufferIsTooSmall) {
    ScopedDirectory inside(tree.root);
    std::u16string expected = tree.windows + u"\\tool";
    // A buffer of `length` units is one short, as the terminating null needs a place too. For a
    // path of 20 units, size 20 returns 21 and writes nothing, while size 21 returns 20.
    auto length = static_cast<DWORD>(expected.size());
    WCHAR buffer[400] = u"untouched";
    // input buffer size -> result; the buffer changes only when it fits.
    EXPECT_EQ(GetFullPathNameW(u"tool", length, buffer, nullptr), length + 1);
    EXPECT_EQ(std::u16string(buffer), u"untouched");
    EXPECT_EQ(GetFullPathNameW(u"tool", 0, nullptr, nullptr), length + 1);
    EXPECT_EQ(GetFullPathNameW(u"tool", length + 1, buffer, nullptr), length);
    EXPECT_EQ(std::u16string(buffer), expected);
}

TEST_F(FullPathTest, PointsAtTheFilePart) {
    WCHAR buffer[100];
    LPWSTR file_part = buffer;
    GetFullPathNameW(u"Z:\\usr\\bin\\tool.exe", 100, buffer, &file_part);
    EXPECT_EQ(std::u16string(file_part), u"tool.exe");
    // The pointer still holds the file part of the first call, so this passes only if the call
    // itself writes null for a path ending in a separator.
    GetFullPathNameW(u"Z:\\usr\\bin\\", 100, buffer, &file_part);
    EXPECT_EQ(file_part, nullptr);
}

TEST_F(FullPathTest, WritesNothingForAnEmptyName) {
    WCHAR buffer[10] = u"untouched";
    EXPECT_EQ(GetFullPathNameW(u"", 10, buffer, nullptr), 0u);
    EXPECT_EQ(std::u16string(buffer), u"untouched");
}

TEST_F(FullPathTest, SurvivesNamesMadeOfSeparatorsOrVeryLong) {
    ScopedDirectory inside(tree.root);
    std::u16string long_name(100000, u'a');
    // The last input is far too long as typed, but its ".." removes the long part and leaves only
    // a\b below the current directory.
    const std::u16string inputs[] = {u"\\\\",
                                     u"\\\\\\\\\\",
                                     u"//",
                                     u"\\\\?",
                                     u"..\\..\\..",
                                     long_name,
                                     u"a\\" + long_name + u"\\..\\b"};
    for (const std::u16string &input : inputs) {
        WCHAR buffer[MAX_PATH];
        DWORD length = GetFullPathNameW(input.c_str(), MAX_PATH, buffer, nullptr);
        // Outside this range the buffer may never have been written, and reading it uninitialised
        // would be undefined. For those inputs it is enough that the call returns.
        if (length < MAX_PATH && length > 0) {
            EXPECT_EQ(std::char_traits<WCHAR>::length(buffer), length);
        }
    }
}

// Entering a directory: a missing one is a path that cannot be found, a
// file is no directory, and a directory that is entered becomes the
// current one.
TEST_F(FullPathTest, SetCurrentDirectoryEntersOrSaysWhy) {
    ScopedDirectory inside(tree.root);
    write_file(tree.root + "/file", "");
    struct Row {
        std::u16string path;
        DWORD error;
    };
    const Row rows[] = {
        {u"missing", ERROR_PATH_NOT_FOUND},  {u"no\\such\\dir", ERROR_PATH_NOT_FOUND},
        {u"file", ERROR_DIRECTORY},          {u"file\\below", ERROR_DIRECTORY},
        {u"C:\\work", ERROR_PATH_NOT_FOUND}, {u"", ERROR_PATH_NOT_FOUND},
    };
    for (const Row &row : rows) {
        // Neighbouring rows expect the same error, so without this a call that sets none could
        // pass on the value left by the row before.
        SetLastError(0);
        EXPECT_EQ(SetCurrentDirectoryW(row.path.c_str()), FALSE) << utf8_of(row.path);
        EXPECT_EQ(GetLastError(), row.error) << utf8_of(row.path);
    }
    // This relative path resolves only if the failed calls above left the current directory at the
    // tree's root.
    EXPECT_NE(SetCurrentDirectoryW(u"work\\sub"), FALSE);
    // With a null buffer getcwd allocates the string, so it must be freed. It reports the path
    // with symbolic links resolved, so the comparison needs a tree.root that contains none.
    char *current = getcwd(nullptr, 0);
    EXPECT_EQ(std::string(current), tree.root + "/work/sub");
    std::free(current);
}

} // namespace
