// Resolving the target: which names are translated as Unix names, and what
// a translation leaves in the launch record for the route.
#include "launcher/launch.h"
#include "tests/support/scratch_tree.h"

#include <gtest/gtest.h>

namespace {

// In `target` '@' is the tree's Unix path; in `file` and `directory` it is
// its Z:\ form. A null `directory` is no working directory.
struct ResolveCase {
    std::u16string target;
    BOOL translate_unix;
    BOOL open_by_class;
    const char16_t *given_directory; // from "/d"
    std::u16string file;
    const char16_t *directory;
    ULONG fMask;
};

const ResolveCase RESOLVE_CASES[] = {
    {u"@/doc.txt", TRUE, FALSE, nullptr, u"@\\doc.txt", u"@", 0x100},
    {u"@/doc.txt", TRUE, FALSE, u"C:\\work", u"@\\doc.txt", u"C:\\work", 0x100},
    {u"@/doc.txt", FALSE, TRUE, nullptr, u"@\\doc.txt", u"@", 0x100},
    {u"@/folder", TRUE, FALSE, nullptr, u"@\\folder", u"@", 0x100},
    // searched, not translated: the shell keeps its silence
    {u"doc.txt", TRUE, FALSE, nullptr, u"@\\doc.txt", nullptr, 0x500},
    {u"@/doc.txt", FALSE, FALSE, nullptr, u"@\\doc.txt", nullptr, 0x500},
};

std::u16string wide_of(const std::string &ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The blocks the command keeps until its end are the test's to free.
void free_blocks(const ResolveCase &row) {
    const SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
    bool translated = (exec_info.fMask & SEE_MASK_FLAG_NO_UI) == 0;
    // A translated name begins after the "\\?\" of its final path.
    std::free(const_cast<WCHAR *>(exec_info.lpFile - (translated ? 4 : 0)));
    if (translated && row.given_directory == nullptr) {
        std::free(const_cast<WCHAR *>(exec_info.lpDirectory));
    }
}

TEST(ResolveTarget, OnlyAFlaggedNameWithASlashIsTranslated) {
    ScratchTree tree = make_scratch_tree();
    make_path(tree.root, "doc.txt");
    make_path(tree.root, "folder/");
    ScopedDirectory inside(tree.root);
    ScopedVariable pathext("PATHEXT", std::nullopt);
    for (const ResolveCase &row : RESOLVE_CASES) {
        launch_settings = {};
        write_default_settings();
        launch_settings.exec_info.lpDirectory = row.given_directory;
        std::u16string target = with_root(row.target, wide_of(tree.root));
        resolve_target({target.c_str(), 2, row.translate_unix, row.open_by_class});
        const SHELLEXECUTEINFOW &exec_info = launch_settings.exec_info;
        std::string label = utf8_of(row.target) + (row.translate_unix ? " /unix" : "") +
                            (row.open_by_class ? " /progIDOpen" : "");
        EXPECT_EQ(exec_info.lpFile, with_root(row.file, tree.windows)) << label;
        if (row.directory == nullptr) {
            EXPECT_EQ(exec_info.lpDirectory, nullptr) << label;
        } else {
            EXPECT_EQ(exec_info.lpDirectory, with_root(row.directory, tree.windows)) << label;
        }
        EXPECT_EQ(exec_info.fMask, row.fMask) << label;
        free_blocks(row);
    }
}

} // namespace
