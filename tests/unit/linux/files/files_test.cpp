#include "platform/linux/runtime/windows_extras.h"
#include "platform/windows_api.h"
#include "tests/support/scratch_tree.h"

#include <unistd.h>

#include <vector>

#include <gtest/gtest.h>

namespace {

HANDLE open_name(const std::u16string &name, DWORD flags = FILE_FLAG_BACKUP_SEMANTICS) {
    return CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, flags, nullptr);
}

std::u16string final_path_of(HANDLE file) {
    WCHAR buffer[1000];
    DWORD length = GetFinalPathNameByHandleW(file, buffer, 1000, 0);
    return std::u16string(buffer, length);
}

class FileHandleTest : public testing::Test {
  protected:
    ScratchTree tree = make_scratch_tree();
    void SetUp() override {
        make_path(tree.root, "docs/notes.txt");
        make_path(tree.root, "bin/");
        ASSERT_EQ(
            symlink((tree.root + "/docs/notes.txt").c_str(), (tree.root + "/bin/link").c_str()), 0);
        ASSERT_EQ(symlink((tree.root + "/docs").c_str(), (tree.root + "/folder-link").c_str()), 0);
    }
};

// A program acts on the name it was started by, so a link named last keeps
// its name; the folders on the way are resolved.
TEST_F(FileHandleTest, FinalPathResolvesFoldersAndKeepsALinkedName) {
    // name opened -> its final path ('@' is the tree's Z:\ form)
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"\\\\?\\unix@/docs/notes.txt", u"\\\\?\\@\\docs\\notes.txt"},
        {u"\\\\?\\unix@/bin/link", u"\\\\?\\@\\bin\\link"},
        {u"\\\\?\\unix@/folder-link/./notes.txt", u"\\\\?\\@\\docs\\notes.txt"},
        {u"\\\\?\\unix@/folder-link/../bin/link", u"\\\\?\\@\\bin\\link"},
        {u"\\\\?\\unix@/folder-link", u"\\\\?\\@\\folder-link"},
        {u"\\\\?\\unix@/folder-link/", u"\\\\?\\@\\docs"},
        {u"\\\\?\\unix@/docs", u"\\\\?\\@\\docs"},
        {u"\\\\?\\unix@/docs/..", u"\\\\?\\@"},
        {u"\\\\?\\unix/", u"\\\\?\\Z:\\"},
        {u"@\\bin\\link", u"\\\\?\\@\\bin\\link"},
    };
    std::u16string unix_root(tree.root.begin(), tree.root.end());
    for (const auto &[name, expected] : cases) {
        std::u16string opened = name.substr(0, 8) == u"\\\\?\\unix"
                                    ? u"\\\\?\\unix" + with_root(name.substr(8), unix_root)
                                    : with_root(name, tree.windows);
        HANDLE file = open_name(opened);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << utf8_of(opened);
        EXPECT_EQ(final_path_of(file), with_root(expected, tree.windows));
        EXPECT_EQ(CloseHandle(file), TRUE);
    }
}

TEST_F(FileHandleTest, NeededSizeWhenTheBufferIsTooSmall) {
    HANDLE file =
        open_name(u"\\\\?\\unix" + std::u16string(tree.root.begin(), tree.root.end()) + u"/docs");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::u16string expected = u"\\\\?\\" + tree.windows + u"\\docs";
    auto length = static_cast<DWORD>(expected.size());
    WCHAR buffer[200] = u"untouched";
    EXPECT_EQ(GetFinalPathNameByHandleW(file, buffer, length, 0), length + 1);
    EXPECT_EQ(std::u16string(buffer), u"untouched");
    EXPECT_EQ(GetFinalPathNameByHandleW(file, buffer, length + 1, 0), length);
    EXPECT_EQ(std::u16string(buffer), expected);
    CloseHandle(file);
}

// The kernel keeps the name a file had when last seen: a file that has
// lost it is not found under it, whatever now bears that name or the name
// the kernel shows for it.
TEST_F(FileHandleTest, FinalPathOfAFileThatLostItsName) {
    const std::string docs = tree.root + "/docs/";
    // file opened, what happens to it -> its final path, or none
    const std::tuple<std::string, void (*)(const std::string &), std::u16string> cases[] = {
        {"moved.txt",
         [](const std::string &path) { rename(path.c_str(), (path + ".new").c_str()); },
         u"\\\\?\\@\\docs\\moved.txt.new"},
        {"deleted.txt", [](const std::string &path) { unlink(path.c_str()); }, u""},
        {"shown.txt",
         [](const std::string &path) {
             unlink(path.c_str());
             write_file(path + " (deleted)", "", 0644);
         },
         u""},
        {"replaced.txt",
         [](const std::string &path) {
             write_file(path + ".other", "", 0644);
             rename((path + ".other").c_str(), path.c_str());
         },
         u""},
    };
    for (const auto &[file_name, change, expected] : cases) {
        make_path(tree.root, "docs/" + file_name);
        std::u16string name = u"\\\\?\\unix" + std::u16string(docs.begin(), docs.end()) +
                              std::u16string(file_name.begin(), file_name.end());
        HANDLE file = open_name(name);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << file_name;
        change(docs + file_name);
        EXPECT_EQ(final_path_of(file), with_root(expected, tree.windows)) << file_name;
        if (expected.empty()) {
            EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << file_name;
        }
        CloseHandle(file);
    }
}

// The kernel's name is read for a descriptor of any number: a moved file is
// found under its new name, which only the kernel knows.
TEST_F(FileHandleTest, FinalPathOfAMovedFileWhateverItsDescriptor) {
    const std::string path = tree.root + "/docs/notes.txt";
    for (int descriptor : {10, 123}) {
        // The descriptors below it taken, so that the file's open gets it.
        std::vector<int> taken;
        int fd = dup(0);
        for (; fd >= 0 && fd < descriptor; fd = dup(0)) {
            taken.push_back(fd);
        }
        close(fd);
        HANDLE file = open_name(u"\\\\?\\unix" + std::u16string(path.begin(), path.end()));
        for (int held : taken) {
            close(held);
        }
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ASSERT_EQ(rename(path.c_str(), (path + ".new").c_str()), 0);
        EXPECT_EQ(final_path_of(file), with_root(u"\\\\?\\@\\docs\\notes.txt.new", tree.windows))
            << descriptor;
        CloseHandle(file);
        ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
    }
}

// The size asked for is the size of the name then given, even when the
// file is renamed between the two calls.
TEST_F(FileHandleTest, TheCopyGivesTheNameWhoseSizeWasAskedFor) {
    HANDLE file = open_name(u"\\\\?\\unix" + std::u16string(tree.root.begin(), tree.root.end()) +
                            u"/docs/notes.txt");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD size = GetFinalPathNameByHandleW(file, nullptr, 0, 0);
    rename((tree.root + "/docs/notes.txt").c_str(),
           (tree.root + "/docs/renamed-notes.txt").c_str());
    std::u16string buffer(size, u'x');
    EXPECT_EQ(GetFinalPathNameByHandleW(file, buffer.data(), size, 0), size - 1);
    EXPECT_EQ(std::u16string(buffer.c_str()),
              with_root(u"\\\\?\\@\\docs\\notes.txt", tree.windows));
    CloseHandle(file);
}

TEST_F(FileHandleTest, OpenFailuresAsWindowsErrors) {
    std::u16string unix_root(tree.root.begin(), tree.root.end());
    // name, flags -> error
    const std::tuple<std::u16string, DWORD, DWORD> cases[] = {
        {u"\\\\?\\unix" + unix_root + u"/missing.txt", FILE_FLAG_BACKUP_SEMANTICS,
         ERROR_FILE_NOT_FOUND},
        {u"\\\\?\\unix" + unix_root + u"/missing/x.txt", FILE_FLAG_BACKUP_SEMANTICS,
         ERROR_PATH_NOT_FOUND},
        {u"\\\\?\\unix" + unix_root + u"/docs", 0, ERROR_ACCESS_DENIED},
        {u"C:\\Windows", FILE_FLAG_BACKUP_SEMANTICS, ERROR_PATH_NOT_FOUND},
    };
    for (const auto &[name, flags, error] : cases) {
        EXPECT_EQ(open_name(name, flags), INVALID_HANDLE_VALUE) << utf8_of(name);
        EXPECT_EQ(GetLastError(), error) << utf8_of(name);
    }
    EXPECT_EQ(GetFinalPathNameByHandleW(INVALID_HANDLE_VALUE, nullptr, 0, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

struct AttributeCase {
    std::u16string name; // '@' is the tree's Z:\ form
    DWORD attributes;
    DWORD error; // when the attributes are INVALID_FILE_ATTRIBUTES
};

TEST_F(FileHandleTest, FileAttributesFromTheFileStatus) {
    make_path(tree.root, "docs/locked.txt");
    chmod((tree.root + "/docs/locked.txt").c_str(), 0444);
    ASSERT_EQ(symlink("nowhere", (tree.root + "/bin/dangling").c_str()), 0);
    const AttributeCase cases[] = {
        {u"@\\docs\\notes.txt", FILE_ATTRIBUTE_NORMAL, 0},
        {u"@\\docs\\locked.txt", FILE_ATTRIBUTE_READONLY, 0},
        {u"@\\docs", FILE_ATTRIBUTE_DIRECTORY, 0},
        {u"@\\docs\\", FILE_ATTRIBUTE_DIRECTORY, 0},
        {u"@/folder-link", FILE_ATTRIBUTE_DIRECTORY, 0},
        {u"@\\bin\\link", FILE_ATTRIBUTE_NORMAL, 0},
        {u"@\\bin\\dangling", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {u"@\\docs\\missing", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {u"@\\missing\\x", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
        {u"C:\\x", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const AttributeCase &row : cases) {
        std::u16string name = with_root(row.name, tree.windows);
        EXPECT_EQ(GetFileAttributesW(name.c_str()), row.attributes) << utf8_of(name);
        if (row.attributes == INVALID_FILE_ATTRIBUTES) {
            EXPECT_EQ(GetLastError(), row.error) << utf8_of(name);
        }
    }
}

// The error of a missing name is worked out when it is read: a later
// SetLastError still replaces it.
TEST_F(FileHandleTest, ALaterErrorReplacesTheLookUpError) {
    std::u16string missing = with_root(u"@\\missing\\x", tree.windows);
    EXPECT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

} // namespace
