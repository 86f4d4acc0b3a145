// Times one search_path call against the number of PATH entries, in a
// scratch tree where no entry holds the program, so every entry is tried.
//
// Prints one row per entry count in the format of bench/paired.py: the
// time per entry of a search through that many entries, the same through
// 10 entries, and the median ratio of the two over rounds that time both
// back to back. A ratio near 1 means the search is linear in the entries.
#include "launcher/search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int REPEATS = 20;
constexpr int ROUNDS = 15;
constexpr int BASE_COUNT = 10;

// Folders 0 to count - 1 beside the current directory, as a relative PATH:
// short names keep even 1000 entries within the 8189 units PATH may fill.
// The current directory, which every search tries first, stays empty.
std::string make_entries(int count) {
    std::string path;
    for (int i = 0; i < count; ++i) {
        std::string name = "../" + std::to_string(i);
        mkdir(name.c_str(), 0755);
        path += (i == 0 ? "" : ":") + name;
    }
    return path;
}

// Microseconds per PATH entry of one search through `path`, which has
// `count` entries; the current directory is one more.
double microseconds_per_entry(const std::string &path, int count) {
    setenv("PATH", path.c_str(), 1);
    LPWSTR full_path = nullptr;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < REPEATS; ++i) {
        if (search_path(WIDE_LITERAL("absent-tool"), &full_path)) {
            std::abort();
        }
    }
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / REPEATS / (count + 1);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void print_row(int count, const std::string &path, const std::string &base_path) {
    std::vector<double> ours;
    std::vector<double> base;
    std::vector<double> ratios;
    for (int round = 0; round < ROUNDS; ++round) {
        ours.push_back(microseconds_per_entry(path, count));
        base.push_back(microseconds_per_entry(base_path, BASE_COUNT));
        ratios.push_back(ours.back() / base.back());
    }
    std::printf("search_path through %d PATH entries vs %d\t%f\t%f\t%f\tus/entry\n", count,
                BASE_COUNT, median(ours), median(base), median(ratios));
}

} // namespace

int main() {
    char root[] = "/tmp/tovik-search-bench-XXXXXX";
    if (mkdtemp(root) == nullptr || chdir(root) != 0 || mkdir("here", 0755) != 0 ||
        chdir("here") != 0) {
        return 1;
    }
    unsetenv("PATHEXT");
    std::string base_path = make_entries(BASE_COUNT);
    for (int count : {100, 1000}) {
        print_row(count, make_entries(count), base_path);
    }
    std::filesystem::remove_all(root);
    return 0;
}
