/*
 * Runs FindFirstFileW on files and folders made in scratch trees and checks the name, size,
 * attributes or error that comes back. The wildcard rules are tried first on their own through
 * name_matches_pattern, with no file system involved, then again through real look-ups. In the
 * look-up tables an empty `found` means the call must return INVALID_HANDLE_VALUE; otherwise the
 * handle is closed before the next look-up. Relative patterns depend on the process's current
 * directory, so their test enters its tree first.
 */
#include "platform/linux/files/paths.h"
#include "tests/support/scratch_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct WildcardCase {
    std::u16string pattern;
    std::u16string name;
    bool matches;
};

const WildcardCase WILDCARD_CASES[] = {
    {u"run.*", u"run.txt", true},
    {u"run.*", u"run", true},
    {u"run.*", u"run.tar.gz", true},
    {u"run.*", u"runner", false},
    {u"run.*", u"Run.txt", false},
    {u"my.tool.*", u"my.tool.exe", true},
    {u"my.tool.*", u"my.tool", true},
    {u"*.*", u"README", true},
    {u"*", u"", true},
    {u"*", u"anything", true},
    {u"a*b*c", u"aXbYbZc", true},
    {u"a*b*c", u"aXbYbZ", false},
    {u"?", u"x", true},
    {u"?", u"", false},
    {u"?", u"xy", false},
    {u"t??l", u"tool", true},
    {u"t??l", u"tol", false},
    {u"tool", u"tool", true},
    {u"tool", u"TOOL", false},
    {u"**x", u"x", true},
    {u"*.exe", u"tool.exe.bak", false},
    {u".*", u".bat", true},
    {u".*", u"bat", false},
    {u"", u"", true},
};

TEST(FindFileTest, WindowsWildcardRules) {
    for (const WildcardCase &row : WILDCARD_CASES) {
        EXPECT_EQ(name_matches_pattern(row.pattern, row.name), row.matches)
            << utf8_of(row.pattern) << " / " << utf8_of(row.name);
    }
}

struct FindCase {
    std::u16string pattern; // '@' is the tree's Z:\ form
    std::u16string found;   // empty: nothing matches
    DWORD error;            // when nothing matches
};

TEST(FindFileTest, FindsTheFirstMatchingEntryOfAFolder) {
    ScratchTree tree = make_scratch_tree();
    make_path(tree.root, "bin/run.txt");
    // The final slash makes a folder, so the "only.*" row shows that folders are found as well as
    // files.
    make_path(tree.root, "bin/only.exe/");
    make_path(tree.root, "odd/q\"x");
    // The bytes EF 80 A2 are U+F022 in UTF-8, the very character that stands for the quote in the
    // name above. This name is therefore shown byte by byte as DCEF DC80 DCA2, and a pattern typed
    // with U+F022 must not find it.
    make_path(tree.root, "odd/u\xef\x80\xa2");
    make_path(tree.root, "odd/v\xef\x81\x81");
    // The error tells which part failed: a missing folder, a file used as a folder (run.txt\x.*)
    // or another drive gives ERROR_PATH_NOT_FOUND, while an existing folder without a match gives
    // ERROR_FILE_NOT_FOUND. A pattern ending in a separator counts as the latter.
    const FindCase cases[] = {
        // names are shown and matched in their Windows form
        {u"@\\odd\\q*", u"q\xf022x", 0},
        {u"@\\odd\\q\xf022x.*", u"q\xf022x", 0},
        {u"@\\odd\\q\"x.*", u"q\xf022x", 0},
        {u"@\\odd\\?\"*", u"q\xf022x", 0},
        {u"@\\odd\\u*", u"u\xdcef\xdc80\xdca2", 0},
        {u"@\\odd\\u\xdcef\xdc80\xdca2.*", u"u\xdcef\xdc80\xdca2", 0},
        {u"@\\odd\\u\xf022.*", u"", ERROR_FILE_NOT_FOUND},
        // U+F041 carries nothing: typed, it names its own bytes
        {u"@\\odd\\v\xf041.*", u"v\xdcef\xdc81\xdc81", 0},
        {u"@\\odd\\v\xf041*", u"v\xdcef\xdc81\xdc81", 0},
        {u"@\\bin\\run.*", u"run.txt", 0},
        {u"@/bin/only.*", u"only.exe", 0},
        {u"@\\bin\\nothing.*", u"", ERROR_FILE_NOT_FOUND},
        {u"@\\bin\\RUN.*", u"", ERROR_FILE_NOT_FOUND},
        {u"@\\missing\\run.*", u"", ERROR_PATH_NOT_FOUND},
        {u"@\\bin\\run.txt\\x.*", u"", ERROR_PATH_NOT_FOUND},
        {u"@\\bin\\", u"", ERROR_FILE_NOT_FOUND},
        {u"C:\\bin\\run.*", u"", ERROR_PATH_NOT_FOUND},
    };
    for (const FindCase &row : cases) {
        std::u16string pattern = with_root(row.pattern, tree.windows);
        WIN32_FIND_DATAW data;
        HANDLE found = FindFirstFileW(pattern.c_str(), &data);
        if (row.found.empty()) {
            EXPECT_EQ(found, INVALID_HANDLE_VALUE) << utf8_of(pattern);
            EXPECT_EQ(GetLastError(), row.error) << utf8_of(pattern);
            continue;
        }
        // `data` starts uninitialised and is read only after a successful look-up, so a failure
        // has to end the test here.
        ASSERT_NE(found, INVALID_HANDLE_VALUE) << utf8_of(pattern);
        EXPECT_EQ(std::u16string(data.cFileName), row.found);
        EXPECT_EQ(FindClose(found), TRUE);
    }
}

// Names are matched as UTF-16 even where their bytes are not UTF-8; the
// exact name of a pattern ending in ".*" comes before longer ones, as in a
// sorted listing.
TEST(FindFileTest, MatchesNamesByTheirConvertedText) {
    struct NameCase {
        std::vector<std::string> files; // a trailing '>' makes a dangling link
        std::u16string pattern;
        std::u16string found; // empty: nothing matches
    };
    // '?' takes one UTF-16 unit, not one character: U+1F600 is D83D DE00, so in "\xd83d?x" it
    // takes DE00. Bytes C3 A9 are valid UTF-8 and become U+00E9, so the pattern DCC3 DCA9 finds
    // nothing. ED B0 80 is not valid UTF-8, so it does not become U+DC00.
    const NameCase cases[] = {
        {{"tool"}, u"tool.*", u"tool"},
        {{"tool.exe", "tool", "tool.bat"}, u"tool.*", u"tool"},
        {{"tool"}, u"too?.*", u"tool"},
        {{"tool>"}, u"tool.*", u"tool"},
        {{"tool.d/"}, u"tool.*", u"tool.d"},
        {{"caf\xc3\xa9.txt"}, u"caf\u00e9.*", u"caf\u00e9.txt"},
        {{"caf\xc3\xa9"}, u"caf\xdcc3\xdca9.*", u""},
        {{"\xe9t\xe9"}, u"\xdce9t\xdce9.*", u"\xdce9t\xdce9"},
        {{"\xed\xb0\x80"}, u"\xdc00.*", u""},
        {{"\xf0\x9f\x98\x80x"}, u"\xd83d?x", u"\U0001F600x"},
    };
    for (const NameCase &row : cases) {
        // A new tree for each row keeps the files of one row from matching the pattern of the
        // next.
        ScratchTree tree = make_scratch_tree();
        for (const std::string &file : row.files) {
            if (file.ends_with('>')) {
                // Nothing named "missing" is created, so the look-up must report the link itself
                // without needing its target.
                ASSERT_EQ(
                    symlink("missing", (tree.root + "/" + file.substr(0, file.size() - 1)).c_str()),
                    0);
            } else {
                make_path(tree.root, file);
            }
        }
        WIN32_FIND_DATAW data;
        HANDLE found = FindFirstFileW((tree.windows + u"\\" + row.pattern).c_str(), &data);
        if (row.found.empty()) {
            EXPECT_EQ(found, INVALID_HANDLE_VALUE) << utf8_of(row.pattern);
            continue;
        }
        ASSERT_NE(found, INVALID_HANDLE_VALUE) << utf8_of(row.pattern);
        EXPECT_EQ(std::u16string(data.cFileName), row.found) << utf8_of(row.pattern);
        FindClose(found);
    }
}

TEST(FindFileTest, ReportsWhatItFound) {
    ScratchTree tree = make_scratch_tree();
    make_path(tree.root, "bin/folder.d/");
    write_file(tree.root + "/bin/data.txt", "12345");
    WIN32_FIND_DATAW data;
    HANDLE found = FindFirstFileW((tree.windows + u"\\bin\\data.*").c_str(), &data);
    ASSERT_NE(found, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    FindClose(found);
    found = FindFirstFileW((tree.windows + u"\\bin\\folder.*").c_str(), &data);
    ASSERT_NE(found, INVALID_HANDLE_VALUE);
    // The folder must have this attribute and no other, whereas the file above is only checked for
    // not being a directory.
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(found);
}

TEST(FindFileTest, RelativePatternsUseTheCurrentDirectory) {
    ScratchTree tree = make_scratch_tree();
    make_path(tree.root, "tool.exe");
    ScopedDirectory inside(tree.root);
    // "Z:tool.*" has no separator after the colon, so it starts at the current directory and not
    // at the root of the drive.
    for (const char16_t *pattern : {u"tool.*", u"Z:tool.*", u".\\tool.*"}) {
        WIN32_FIND_DATAW data;
        HANDLE found = FindFirstFileW(pattern, &data);
        ASSERT_NE(found, INVALID_HANDLE_VALUE) << utf8_of(pattern);
        EXPECT_EQ(std::u16string(data.cFileName), u"tool.exe");
        FindClose(found);
    }
}

TEST(FindFileTest, FindCloseRefusesOtherHandles) {
    EXPECT_EQ(FindClose(INVALID_HANDLE_VALUE), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

} // namespace
