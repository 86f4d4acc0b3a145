// Times one search_path call against the number of PATH entries, in a
// scratch tree where no entry holds the program, so every entry is tried.
//
// Prints, per entry count: the time of one search and the time per entry.
#include "launcher/search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int REPEATS = 200;

// Folders 0 to count - 1 below the current directory, as a relative PATH:
// short names keep even 1000 entries within the 8189 units PATH may fill.
std::string make_entries(int count) {
    std::string path;
    for (int i = 0; i < count; ++i) {
        std::string name = std::to_string(i);
        mkdir(name.c_str(), 0755);
        path += (i == 0 ? "" : ":") + name;
    }
    return path;
}

double microseconds_per_search() {
    LPWSTR full_path = nullptr;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < REPEATS; ++i) {
        if (search_path(WIDE_LITERAL("absent-tool"), &full_path)) {
            std::abort();
        }
    }
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / REPEATS;
}

} // namespace

int main() {
    char root[] = "/tmp/tovik-search-bench-XXXXXX";
    if (mkdtemp(root) == nullptr || chdir(root) != 0) {
        return 1;
    }
    unsetenv("PATHEXT");
    std::printf("%8s %14s %14s\n", "entries", "us/search", "us/entry");
    for (int count : {10, 100, 1000}) {
        setenv("PATH", make_entries(count).c_str(), 1);
        double per_search = microseconds_per_search();
        std::printf("%8d %14.1f %14.3f\n", count, per_search, per_search / (count + 1));
    }
    std::filesystem::remove_all(root);
    return 0;
}
