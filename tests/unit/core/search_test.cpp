#include "launcher/search.h"
#include "tests/support/scratch_tree.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr const char *UNSET = "(unset)";

// In `path` '@' is the tree's Unix path; in `target` and `expected` it is
// the tree's Z:\ form. An empty `expected` means not found.
struct SearchCase {
    std::vector<std::string> files; // a trailing '/' makes a folder
    std::string path;
    std::string pathext;
    std::string cwd;
    std::u16string target;
    std::u16string expected;
};

const SearchCase SEARCH_CASES[] = {
    // the current directory, then PATH; in each, the probe, then the suffixes
    {{"sys/notepad.exe", "win/notepad.exe", "work/"},
     "@/sys:@/win",
     UNSET,
     "work",
     u"notepad",
     u"@\\sys\\notepad.exe"},
    {{"sys/notepad.exe", "sys/notepad.com", "work/"},
     "@/sys:@/win",
     UNSET,
     "work",
     u"notepad",
     u"@\\sys\\notepad.com"},
    {{"sys/notepad.exe", "win/notepad.bat", "work/"},
     "@/sys:@/win",
     UNSET,
     "work",
     u"notepad",
     u"@\\sys\\notepad.exe"},
    {{"sys/notepad.exe", "work/notepad.cmd"},
     "@/sys",
     UNSET,
     "work",
     u"notepad",
     u"@\\work\\notepad.cmd"},
    {{"sys/notepad.exe", "work/"},
     "@/sys",
     ".EXE;.exe",
     "work",
     u"notepad",
     u"@\\sys\\notepad.exe"},
    // unset, the list is .bat, .com, .cmd, .exe and an empty piece
    {{"bin/run.com", "bin/run.bat", "work/"}, "@/bin", UNSET, "work", u"run", u"@\\bin\\run.bat"},
    {{"bin/run.cmd", "bin/run.com", "work/"}, "@/bin", UNSET, "work", u"run", u"@\\bin\\run.com"},
    {{"bin/run.exe", "bin/run.cmd", "work/"}, "@/bin", UNSET, "work", u"run", u"@\\bin\\run.cmd"},
    // a name with a suffix is first tried as typed
    {{"work/report.txt", "sys/report.txt"},
     "@/sys",
     UNSET,
     "work",
     u"report.txt",
     u"@\\work\\report.txt"},
    {{"bin/my.tool.exe", "work/"}, "@/bin", UNSET, "work", u"my.tool", u"@\\bin\\my.tool.exe"},
    // the probe matches run.txt, but only an empty piece tests run itself;
    // unset, the list ends with one
    {{"bin/run", "bin/run.txt", "work/"}, "@/bin", ".bat;.com;.cmd;.exe", "work", u"run", u""},
    {{"bin/run", "bin/run.txt", "work/"}, "@/bin", UNSET, "work", u"run", u"@\\bin\\run"},
    {{"bin/run", "bin/run.exe", "work/"}, "@/bin", UNSET, "work", u"run", u"@\\bin\\run.exe"},
    {{"bin/run", "bin/run.txt", "work/"}, "@/bin", ".exe;", "work", u"run", u"@\\bin\\run"},
    {{"bin/run", "work/"}, "@/bin", ";.exe", "work", u"run", u"@\\bin\\run"},
    {{"bin/run.txt", "work/"}, "@/bin", ".exe;", "work", u"run", u""},
    // a piece without a dot is tried only where the probe matches
    {{"bin/runx", "work/"}, "@/bin", "x", "work", u"run", u""},
    {{"bin/runx", "bin/run.txt", "work/"}, "@/bin", "x", "work", u"run", u"@\\bin\\runx"},
    {{"bin/runx", "bin/run.a", "work/"}, "@/bin", ".b;x;.a", "work", u"run", u"@\\bin\\runx"},
    {{"bin/run.a", "work/"}, "@/bin", "x;.a", "work", u"run", u"@\\bin\\run.a"},
    {{"bin/run.a/b", "work/"}, "@/bin", ".a/b", "work", u"run", u"@\\bin\\run.a/b"},
    // a name with a directory is looked for there only, PATH unread
    {{"bin/tool.exe", "other/tool.exe", "work/"},
     "@/other",
     UNSET,
     "work",
     u"..\\bin\\tool",
     u"@\\bin\\tool.exe"},
    {{"bin/tool.exe", "other/tool.exe", "work/"},
     "@/other",
     UNSET,
     "work",
     u"../bin/tool",
     u"@\\bin\\tool.exe"},
    {{"other/tool.exe", "work/"}, "@/other", UNSET, "work", u".\\tool", u""},
    {{"work/tool.exe"}, "@/other", UNSET, "work", u"./tool", u"@\\work\\tool.exe"},
    {{"work/tool.exe"}, "@/other", UNSET, "work", u"Z:tool", u"@\\work\\tool.exe"},
    {{"bin/tool.exe", "work/"}, UNSET, UNSET, "work", u"@\\bin\\tool", u"@\\bin\\tool.exe"},
    {{"bin/tool.exe", "work/"}, UNSET, UNSET, "work", u"@\\bin\\tool.exe", u"@\\bin\\tool.exe"},
    // an empty file part: the suffixes follow the backslash
    {{"tools/.com", "work/"}, UNSET, UNSET, "work", u"@\\tools\\", u"@\\tools\\.com"},
    {{"tools/x.com", "work/"}, UNSET, ".bat;.com;.cmd;.exe", "work", u"@\\tools\\", u""},
    {{"tools/x.com", "work/"}, UNSET, UNSET, "work", u"@\\tools\\", u"@\\tools\\"},
    // a ";" in the directory part names that folder, never @\a or the
    // relative b, and a quote before it changes nothing
    {{"a;b/prog.exe", "a/prog.exe", "work/b/prog.exe"},
     UNSET,
     UNSET,
     "work",
     u"@\\a;b\\prog",
     u"@\\a;b\\prog.exe"},
    {{"a/prog.exe", "work/b/prog.exe"}, UNSET, UNSET, "work", u"@\\a;b\\prog", u""},
    {{"work/q\"x;b/prog.exe", "work/q\"x/prog.exe", "work/b/prog.exe"},
     UNSET,
     UNSET,
     "work",
     u"q\"x;b\\prog",
     u"@\\work\\q\"x;b\\prog.exe"},
    // a PATH directory with a ';' arrives quoted and is searched whole
    {{"My;Dir/tool.exe", "work/"}, "@/My;Dir", UNSET, "work", u"tool", u"@\\My;Dir\\tool.exe"},
    // empty and quote-only entries do not end the search
    {{"bin/tool.exe", "work/"}, "::@/bin:", UNSET, "work", u"tool", u"@\\bin\\tool.exe"},
    {{"bin/tool.exe", "work/"}, "\"\":@/bin", UNSET, "work", u"tool", u"@\\bin\\tool.exe"},
    // a quote in a Unix folder is part of its name and cannot swallow the
    // rest of the list
    {{"bin/tool.exe", "work/"}, "\"@/x:@/bin", UNSET, "work", u"tool", u"@\\bin\\tool.exe"},
    {{"q\"x/tool.exe", "work/"}, "@/q\"x", UNSET, "work", u"tool", u"@\\q\xf022x\\tool.exe"},
    // a backslash in a Unix folder is no separator
    {{"a\\b/tool.exe", "a/b/tool.exe", "work/"},
     "@/a\\b",
     UNSET,
     "work",
     u"tool",
     u"@\\a\xf05c"
     u"b\\tool.exe"},
    // a directory counts as found
    {{"bin/tool.exe/", "work/"}, "@/bin", UNSET, "work", u"tool", u"@\\bin\\tool.exe"},
    // the case as the suffix list spells it; the file system compares it
    {{"bin/Tool.EXE", "work/"}, "@/bin", ".exe", "work", u"Tool", u""},
    {{"bin/Tool.EXE", "work/"}, "@/bin", ".EXE", "work", u"Tool", u"@\\bin\\Tool.EXE"},
    {{"bin/Tool.EXE", "work/"}, "@/bin", ".EXE", "work", u"tool", u""},
    // PATH unset: the current directory only
    {{"work/tool.exe", "bin/tool.exe"}, UNSET, UNSET, "work", u"tool", u"@\\work\\tool.exe"},
    {{"work/", "bin/tool.exe"}, UNSET, UNSET, "work", u"tool", u""},
    // names that are not UTF-8 survive the round trip
    {{"caf\xff/tool.exe", "work/"}, "@/caf\xff", UNSET, "work", u"tool", u"@\\caf\xdcff\\tool.exe"},
    // nothing but separators
    {{"work/"}, UNSET, UNSET, "work", u"\\\\\\\\", u""},
    {{"work/"}, UNSET, UNSET, "work", u"//", u""},
};

std::string replace_root(const std::string &text, const std::string &root) {
    std::string out;
    for (char unit : text) {
        out += unit == '@' ? root : std::string(1, unit);
    }
    return out;
}

std::optional<std::string> variable(const std::string &value, const std::string &root) {
    return value == UNSET ? std::nullopt : std::optional(replace_root(value, root));
}

// The search result in a fresh tree holding `row.files`; empty when nothing
// is found.
std::u16string search_in_tree(const SearchCase &row, ScratchTree &tree) {
    for (const std::string &file : row.files) {
        make_path(tree.root, file);
    }
    ScopedVariable path("PATH", variable(row.path, tree.root));
    ScopedVariable pathext("PATHEXT", variable(row.pathext, tree.root));
    ScopedDirectory inside(tree.root + "/" + row.cwd);
    std::u16string target = with_root(row.target, tree.windows);
    LPWSTR full_path = nullptr;
    BOOL found = search_path(target.c_str(), &full_path);
    EXPECT_EQ(found == TRUE, full_path != nullptr);
    std::u16string result = found ? std::u16string(full_path) : std::u16string();
    std::free(full_path);
    return result;
}

TEST(SearchTest, FindsTheFirstExistingCandidate) {
    for (const SearchCase &row : SEARCH_CASES) {
        ScratchTree tree = make_scratch_tree();
        EXPECT_EQ(search_in_tree(row, tree), with_root(row.expected, tree.windows))
            << "target " << utf8_of(row.target) << ", PATH " << row.path << ", PATHEXT "
            << row.pathext;
    }
}

TEST(SearchTest, LeavesTheResultAloneWhenNothingIsFound) {
    ScratchTree tree = make_scratch_tree();
    ScopedDirectory inside(tree.root);
    WCHAR untouched[] = u"untouched";
    LPWSTR full_path = untouched;
    EXPECT_EQ(search_path(u"no-such-tool", &full_path), FALSE);
    EXPECT_EQ(full_path, untouched);
}

// Limits of the fixed buffers: PATH values up to 8189 units, PATHEXT up to
// 8191, bare names up to 259; what does not fit is left out, never cut.
TEST(SearchTest, BufferLimits) {
    ScratchTree tree = make_scratch_tree();
    make_path(tree.root, "bin/tool.exe");
    for (const char *file : {"bin/run.com", "bin/run.bat", "com/run.cmd", "com/run.com",
                             "cmd/run.exe", "cmd/run.cmd"}) {
        make_path(tree.root, file);
    }
    std::string long_entry = "@/" + std::string(300, 'x');
    // Too long to be read: the built-in list, .bat, .com, .cmd, .exe in
    // that order, with no empty piece.
    std::string unread = ".x;" + std::string(8192 - 3, 'y');
    const SearchCase cases[] = {
        {{}, "bin:" + std::string(8189 - 4, 'p'), UNSET, "", u"tool", u"@\\bin\\tool.exe"},
        {{}, "bin:" + std::string(8190 - 4, 'p'), UNSET, "", u"tool", u""},
        {{}, "bin:" + std::string(100000, 'p'), UNSET, "", u"tool", u""},
        {{}, "@/bin", ".x;" + std::string(8191 - 3, 'y'), "", u"tool", u""},
        {{}, "@/bin", unread, "", u"tool", u"@\\bin\\tool.exe"},
        {{}, "@/bin", unread, "", u"run", u"@\\bin\\run.bat"},
        {{}, "@/com", unread, "", u"run", u"@\\com\\run.com"},
        {{}, "@/cmd", unread, "", u"run", u"@\\cmd\\run.cmd"},
        {{}, long_entry + ":@/bin", UNSET, "", u"tool", u"@\\bin\\tool.exe"},
        {{}, "\"" + long_entry + "\":@/bin", UNSET, "", u"tool", u"@\\bin\\tool.exe"},
        {{}, "@/bin", UNSET, "", std::u16string(259, u't'), u""},
        {{}, "@/bin", UNSET, "", std::u16string(260, u't'), u""},
        {{}, "@/bin", UNSET, "", std::u16string(5000, u't'), u""},
        {{}, "@/bin", UNSET, "", u"bin\\" + std::u16string(259, u't'), u""},
        {{}, "@/bin", UNSET, "", u"bin\\" + std::u16string(5000, u't'), u""},
        {{}, "@/bin", UNSET, "", u"\\" + std::u16string(9000, u'd') + u"\\tool", u""},
    };
    for (const SearchCase &row : cases) {
        EXPECT_EQ(search_in_tree(row, tree), with_root(row.expected, tree.windows))
            << "target of " << row.target.size() << ", PATH of " << row.path.size()
            << ", PATHEXT of " << row.pathext.size();
    }
}

TEST(SearchTest, ManyEntries) {
    ScratchTree tree = make_scratch_tree();
    make_path(tree.root, "bin/tool.exe");
    std::string few;
    for (int i = 0; i < 4000; ++i) {
        few += "x:";
    }
    std::string many;
    for (int i = 0; i < 10000; ++i) {
        many += "x:";
    }
    const SearchCase cases[] = {
        {{}, few + "bin", UNSET, "", u"tool", u"@\\bin\\tool.exe"},
        {{}, many + "bin", UNSET, "", u"tool", u""},
        {{}, std::string(4000, ':') + "bin", UNSET, "", u"tool", u"@\\bin\\tool.exe"},
        {{}, std::string(4000, '"') + ":bin", UNSET, "", u"tool", u"@\\bin\\tool.exe"},
    };
    for (const SearchCase &row : cases) {
        EXPECT_EQ(search_in_tree(row, tree), with_root(row.expected, tree.windows))
            << "PATH of " << row.path.size();
    }
}

// A folder deeper than MAX_PATH is searched as any other, on PATH and in a
// typed name, with every suffix: the candidate is sized by the folder's
// full path, not capped.
TEST(SearchTest, AFolderDeeperThanMaxPathIsSearched) {
    ScratchTree tree = make_scratch_tree();
    std::string deep = std::string(150, 'd') + "/" + std::string(150, 'e');
    make_path(tree.root, deep + "/tool.exe");
    make_path(tree.root, deep + "/tool.x");
    make_path(tree.root, "bin/tool.exe");
    std::u16string deep_windows(deep.begin(), deep.end());
    deep_windows[150] = u'\\';
    const SearchCase cases[] = {
        {{}, "@/" + deep + ":@/bin", UNSET, "", u"tool", u"@\\" + deep_windows + u"\\tool.exe"},
        {{}, "@/" + deep + ":@/bin", ".x;.exe", "", u"tool", u"@\\" + deep_windows + u"\\tool.x"},
        {{},
         "@/bin",
         UNSET,
         "",
         u"@\\" + deep_windows + u"\\tool",
         u"@\\" + deep_windows + u"\\tool.exe"},
    };
    for (const SearchCase &row : cases) {
        EXPECT_EQ(search_in_tree(row, tree), with_root(row.expected, tree.windows))
            << row.pathext << " " << utf8_of(row.target);
    }
}

} // namespace
