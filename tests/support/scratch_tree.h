// A temporary folder tree for path and search tests, seen from both sides:
// its Unix path and its Z:\ form; removed at the end of its scope.
#pragma once

#include "platform/wide_text.h"
#include "tests/support/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

struct ScratchTree {
    ScratchFolder folder;
    std::string root;       // /tmp/tovik-test-XXXXXX, links resolved
    std::u16string windows; // Z:\tmp\tovik-test-XXXXXX
};

inline ScratchTree make_scratch_tree() {
    ScratchFolder folder;
    std::string root = folder.path();
    std::u16string windows = u"Z:";
    for (char unit : root) {
        windows += unit == '/' ? u'\\' : static_cast<char16_t>(unit);
    }
    return ScratchTree{std::move(folder), root, windows};
}

// Creates the folders of `relative` below `root`, and the file itself unless
// it ends with '/'.
inline void make_path(const std::string &root, const std::string &relative) {
    for (std::size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1)) {
        mkdir((root + "/" + relative.substr(0, slash)).c_str(), 0755);
    }
    if (!relative.empty() && relative.back() != '/') {
        write_file(root + "/" + relative, "", 0755);
    }
}

// Replaces each '@' in `text` with `windows_root`.
inline std::u16string with_root(const std::u16string &text, const std::u16string &windows_root) {
    std::u16string out;
    for (char16_t unit : text) {
        out += unit == u'@' ? windows_root : std::u16string(1, unit);
    }
    return out;
}

// Sets (or, with nothing, unsets) an environment variable for one scope.
struct ScopedVariable {
    std::string name;
    std::optional<std::string> saved;

    ScopedVariable(std::string variable, const std::optional<std::string> &value)
        : name(std::move(variable)) {
        if (const char *old = std::getenv(name.c_str())) {
            saved = old;
        }
        value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    ~ScopedVariable() {
        saved ? setenv(name.c_str(), saved->c_str(), 1) : unsetenv(name.c_str());
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;
};

// Works in `directory` for one scope.
struct ScopedDirectory {
    std::string saved;

    explicit ScopedDirectory(const std::string &directory) {
        char *current = getcwd(nullptr, 0);
        saved = current;
        std::free(current);
        if (chdir(directory.c_str()) != 0) {
            std::abort();
        }
    }
    ~ScopedDirectory() {
        if (chdir(saved.c_str()) != 0) {
            std::abort();
        }
    }
    ScopedDirectory(const ScopedDirectory &) = delete;
    ScopedDirectory &operator=(const ScopedDirectory &) = delete;
};
