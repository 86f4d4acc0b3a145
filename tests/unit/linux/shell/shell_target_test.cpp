#include "platform/linux/shell/shell.h"

#include "platform/linux/files/paths.h"
#include "platform/linux/text/utf.h"
#include "platform/windows_api.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Sets an environment variable for one test and puts the old value back.
struct ScopedVariable {
    std::string name;
    std::optional<std::string> old;
    ScopedVariable(std::string variable, const char *value) : name(std::move(variable)) {
        if (const char *current = std::getenv(name.c_str())) {
            old = current;
        }
        value == nullptr ? unsetenv(name.c_str()) : setenv(name.c_str(), value, 1);
    }
    ~ScopedVariable() {
        old ? setenv(name.c_str(), old->c_str(), 1) : unsetenv(name.c_str());
    }
};

const char *kind_name(ShellTargetKind kind) {
    switch (kind) {
    case ShellTargetKind::program:
        return "program";
    case ShellTargetKind::document:
        return "document";
    case ShellTargetKind::url:
        return "url";
    case ShellTargetKind::interpreter:
        return "interpreter";
    }
    return "?";
}

class ShellTargetTest : public ::testing::Test {
  protected:
    ScratchFolder scratch;
    std::string root = scratch.path();
    std::string bin = root + "/bin";
    ScopedVariable path{"PATH", nullptr};
    ScopedVariable shell{"SHELL", "/bin/tovik-test-shell"};

    void SetUp() override {
        std::filesystem::create_directory(bin);
        write_file(root + "/doc.txt", "text\n");
        write_file(root + "/run.sh", "#!/bin/sh\n", 0755);
        write_file(root + "/a b.txt", "text\n");
        write_file(root + "/mail:to.txt", "text\n");
        write_file(bin + "/tool", "#!/bin/sh\n", 0755);
        write_file(bin + "/plain", "text\n");
        setenv("PATH", bin.c_str(), 1);
    }

    ShellTarget classify(const std::string &file, const std::string &directory = "") {
        return classify_target(utf16_from_bytes(file), directory);
    }

    std::string windows(const std::string &unix_path) {
        return bytes_from_utf16(windows_path_of(unix_path));
    }
};

// A name that the search looked for along PATH in vain is not looked for
// there again: a program that appears in between is not found, as it would
// not have been a moment earlier; one that the search never asked about
// is.
TEST_F(ShellTargetTest, APathLookedUpInVainIsNotLookedUpAgain) {
    std::string searched = windows(bin + "/late");
    EXPECT_EQ(GetFileAttributesW(utf16_from_bytes(searched).c_str()), INVALID_FILE_ATTRIBUTES);
    write_file(bin + "/late", "#!/bin/sh\n", 0755);
    write_file(bin + "/other", "#!/bin/sh\n", 0755);
    ShellTarget late = classify("late", root);
    EXPECT_STREQ(kind_name(late.kind), "document");
    EXPECT_EQ(late.error, DWORD{SE_ERR_FNF});
    EXPECT_STREQ(kind_name(classify("other", root).kind), "program");
}

TEST_F(ShellTargetTest, TellsProgramsDocumentsAndUrlsApart) {
    struct Case {
        std::string file;
        std::string directory;
        ShellTargetKind kind;
        std::string location;
        DWORD error;
    };
    const Case cases[] = {
        {windows(root + "/doc.txt"), "", ShellTargetKind::document, root + "/doc.txt", 0},
        {windows(root + "/run.sh"), "", ShellTargetKind::program, root + "/run.sh", 0},
        {windows(root), "", ShellTargetKind::document, root, 0},
        {"doc.txt", root, ShellTargetKind::document, root + "/doc.txt", 0},
        {"run.sh", root, ShellTargetKind::program, root + "/run.sh", 0},
        {"tool", root, ShellTargetKind::program, bin + "/tool", 0},
        {"plain", root, ShellTargetKind::document, root + "/plain", SE_ERR_FNF},
        {windows(root + "/none.txt"), "", ShellTargetKind::document, root + "/none.txt",
         SE_ERR_FNF},
        {windows(root + "/no/none.txt"), "", ShellTargetKind::document, root + "/no/none.txt",
         SE_ERR_PNF},
        {windows(root + "/doc.txt/x"), "", ShellTargetKind::document, root + "/doc.txt/x",
         SE_ERR_PNF},
        {"C:\\doc.txt", "", ShellTargetKind::document, "C:\\doc.txt", SE_ERR_PNF},
        {"", "", ShellTargetKind::document, "", SE_ERR_FNF},
        {"https://example.org/a?b", "", ShellTargetKind::url, "https://example.org/a?b", 0},
        {"Mailto+X://y", "", ShellTargetKind::url, "Mailto+X://y", 0},
        {"file://" + root + "/a%20b.txt", "", ShellTargetKind::document, root + "/a b.txt", 0},
        {"file://localhost" + root + "/doc.txt", "", ShellTargetKind::document, root + "/doc.txt",
         0},
        {"file://" + root + "/none", "", ShellTargetKind::document, root + "/none", SE_ERR_FNF},
        {"file://elsewhere/doc.txt", "", ShellTargetKind::document, "file://elsewhere/doc.txt",
         SE_ERR_PNF},
        {"file:" + root + "/doc.txt", "", ShellTargetKind::document, root + "/doc.txt", 0},
        {"file://" + root + "/doc.txt%00.orphan", "", ShellTargetKind::document,
         "file://" + root + "/doc.txt%00.orphan", ERROR_INVALID_NAME},
        {"file://", "", ShellTargetKind::document, "file://", ERROR_INVALID_NAME},
        {"file:doc.txt", root, ShellTargetKind::document, "file:doc.txt", ERROR_INVALID_NAME},
        {"mailto:someone@example.org", root, ShellTargetKind::url, "mailto:someone@example.org", 0},
        {"magnet:?xt=urn:x", root, ShellTargetKind::url, "magnet:?xt=urn:x", 0},
        {"a:b", root, ShellTargetKind::document, "a:b", SE_ERR_PNF},
        {"my doc:x", root, ShellTargetKind::document, root + "/my doc:x", SE_ERR_FNF},
        {"mail:to.txt", root, ShellTargetKind::document, root + "/mail:to.txt", 0},
        {"cmd.exe", root, ShellTargetKind::interpreter, "/bin/tovik-test-shell", 0},
        {"CMD.EXE", root, ShellTargetKind::interpreter, "/bin/tovik-test-shell", 0},
        {"cmd", root, ShellTargetKind::document, root + "/cmd", SE_ERR_FNF},
    };
    for (const Case &c : cases) {
        ShellTarget target = classify(c.file, c.directory);
        EXPECT_STREQ(kind_name(target.kind), kind_name(c.kind)) << c.file;
        EXPECT_EQ(target.location, c.location) << c.file;
        EXPECT_EQ(target.error, c.error) << c.file;
    }
}

TEST_F(ShellTargetTest, UrlSchemesAreLowerCase) {
    EXPECT_EQ(classify("HTTPS://example.org").scheme, "https");
}

TEST_F(ShellTargetTest, ACommandInterpreterOnDiskIsPreferredToTheUserShell) {
    write_file(root + "/cmd.exe", "#!/bin/sh\n", 0755);
    EXPECT_EQ(classify("cmd.exe", root).location, root + "/cmd.exe");
}

// With NoDefaultCurrentDirectoryInExePath a program named bare is never
// taken from the directory; a document is, and so is a name with a folder.
TEST_F(ShellTargetTest, TheOptOutKeepsBareProgramNamesOutOfTheDirectory) {
    ScopedVariable opt_out{"NoDefaultCurrentDirectoryInExePath", ""};
    struct Case {
        std::string file;
        ShellTargetKind kind;
        std::string location;
        DWORD error;
    };
    const Case cases[] = {
        {"run.sh", ShellTargetKind::document, root + "/run.sh", SE_ERR_FNF},
        {"doc.txt", ShellTargetKind::document, root + "/doc.txt", 0},
        {"./run.sh", ShellTargetKind::program, root + "/./run.sh", 0},
        {"tool", ShellTargetKind::program, bin + "/tool", 0},
        {"cmd.exe", ShellTargetKind::interpreter, "/bin/tovik-test-shell", 0},
    };
    for (const Case &c : cases) {
        ShellTarget target = classify(c.file, root);
        EXPECT_STREQ(kind_name(target.kind), kind_name(c.kind)) << c.file;
        EXPECT_EQ(target.location, c.location) << c.file;
        EXPECT_EQ(target.error, c.error) << c.file;
    }
}

TEST_F(ShellTargetTest, WithoutShellTheInterpreterIsBinSh) {
    ScopedVariable no_shell{"SHELL", nullptr};
    EXPECT_EQ(classify("cmd.exe", root).location, "/bin/sh");
}

} // namespace
