// The program search on real runs: a program named without its folder or
// suffix is found along the current directory, PATH and PATHEXT, and
// started directly.
#include "tests/suite/search.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// target -> the program started ('' for none)
TEST_F(Search, ABareNameIsFoundAlongPath) {
    EXPECT_EQ(started({"tool", "x"}), in("other", program_file("tool")));
    options.set_env["PATH"] = path_list({path_in(root, "bin"), path_in(root, "other")});
    EXPECT_EQ(started({"tool"}), in("bin", program_file("tool")));
}

TEST_F(Search, TheCurrentDirectoryComesFirst) {
    fs::copy_file(probe_file(), in("work", program_file("tool")));
    EXPECT_EQ(started({"tool"}), in("work", program_file("tool")));
}

// The pieces of the suffix list are tried in their order: ".exe" before
// the name alone.
TEST_F(Search, ASuffixComesBeforeTheNameAlone) {
    fs::copy_file(probe_file(), in("other", "tool.exe"), fs::copy_options::skip_existing);
    fs::copy_file(probe_file(), in("other", "tool"), fs::copy_options::skip_existing);
    EXPECT_EQ(started({"tool"}), in("other", "tool.exe"));
}

TEST_F(Search, ANameWithAFolderIsLookedForThereOnly) {
    options.cwd = path_in(root, "bin");
    EXPECT_EQ(started({"./tool"}), in("bin", program_file("tool")));
    options.cwd = path_in(root, "work");
    EXPECT_EQ(started({"../bin/tool"}), in("bin", program_file("tool")));
    EXPECT_EQ(started({"..\\bin\\tool"}), in("bin", program_file("tool")));
    EXPECT_EQ(started({"./tool"}), "");
}

TEST_F(Search, ANameThatIsNotFoundFailsAsTyped) {
    RunResult result = run_tovik({"no-such-tool"}, options);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.out.find("no-such-tool"), std::string::npos) << result.out;
    EXPECT_FALSE(file_exists(report));
}

// How a trace record quotes a wide text: L"..." with backslashes doubled.
std::string rendered(const std::string &text) {
    std::string out = "L\"";
    for (char byte : text) {
        out += byte == '\\' ? std::string("\\\\") : std::string(1, byte);
    }
    return out + "\"";
}

std::size_t count_of(const std::string &text, const std::string &part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST_F(Search, OneTraceRecordNamesTheListAndTheFile) {
    std::string record = ":trace:tovik:search_path Searching in '" +
                         rendered(".;" + target_form(path_in(root, "other"))) + "' for '" +
                         rendered("tool") + "'\n";
    // configuration -> records
    const std::pair<const char *, std::size_t> cases[] = {{"trace+tovik", 1}, {"warn+tovik", 0}};
    for (const auto &[config, records] : cases) {
        options.set_env["ZAROZAZUD"] = config;
        RunResult result = run_tovik({"tool"}, options);
        EXPECT_EQ(count_of(result.err, "search_path"), records) << config << ":\n" << result.err;
        EXPECT_EQ(count_of(result.err, record), records) << config << ":\n" << result.err;
    }
}

// A bare name is searched up to 259 units, what a file part can hold; a
// longer one is not searched at all, which only the trace shows: no
// folder here can hold either.
TEST_F(Search, ABareNameLongerThanAFilePartIsNotSearched) {
    options.set_env["ZAROZAZUD"] = "trace+tovik";
    // units -> search records
    const std::pair<std::size_t, std::size_t> cases[] = {{259, 1}, {260, 0}};
    for (const auto &[units, records] : cases) {
        RunResult result = run_tovik({std::string(units, 't')}, options);
        EXPECT_EQ(result.exit_code, 1) << units;
        EXPECT_EQ(count_of(result.err, "search_path"), records) << units << ":\n" << result.err;
    }
}

} // namespace
