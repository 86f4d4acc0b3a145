// Times one search_path call against the number of PATH entries, in a
// scratch tree where no entry holds the program, so every entry is tried.
//
// Prints one row per entry count in the format of bench/paired.py: the
// time per entry of a search through that many entries, the same through
// 10 entries, and the median ratio of the two over rounds that time both
// back to back. A ratio near 1 means the search is linear in the entries.
//
// A last row weighs the search through absolute folders, as PATH usually
// holds them, against the file-system look-ups it makes there, made by
// themselves: the ratio is what the search adds to its look-ups.
#include "launcher/search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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
constexpr int FOLDER_COPIES = 150;
// With PATHEXT unset, each folder is asked for these names.
constexpr std::array<const char *, 5> CANDIDATES = {
    "absent-tool.bat", "absent-tool.com", "absent-tool.cmd", "absent-tool.exe", "absent-tool"};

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

// Microseconds per folder of the look-ups alone: each candidate of the
// current directory and of each of `folders`, as the search makes them.
double microseconds_of_lookups(const std::vector<std::string> &folders) {
    std::vector<std::string> names;
    for (const char *candidate : CANDIDATES) {
        names.push_back(std::string(candidate));
    }
    for (const std::string &folder : folders) {
        for (const char *candidate : CANDIDATES) {
            names.push_back(folder + "/" + candidate);
        }
    }
    struct stat status;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < REPEATS; ++i) {
        for (const std::string &name : names) {
            if (stat(name.c_str(), &status) == 0) {
                std::abort();
            }
        }
    }
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / REPEATS / (folders.size() + 1);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The medians of two timings taken back to back in each round, and of
// their ratios.
struct PairedMedians {
    double ours;
    double base;
    double ratio;
};

template <typename Ours, typename Base>
PairedMedians paired_rounds(Ours time_ours, Base time_base) {
    std::vector<double> ours;
    std::vector<double> base;
    std::vector<double> ratios;
    for (int round = 0; round < ROUNDS; ++round) {
        ours.push_back(time_ours());
        base.push_back(time_base());
        ratios.push_back(ours.back() / base.back());
    }
    return {median(ours), median(base), median(ratios)};
}

void print_row(int count, const std::string &path, const std::string &base_path) {
    PairedMedians row =
        paired_rounds([&] { return microseconds_per_entry(path, count); },
                      [&] { return microseconds_per_entry(base_path, BASE_COUNT); });
    std::printf("search_path through %d PATH entries vs %d\t%f\t%f\t%f\tus/entry\n", count,
                BASE_COUNT, row.ours, row.base, row.ratio);
}

// FOLDER_COPIES distinct empty folders below `root`, absolute, in PATH:
// distinct, since the search skips an entry that repeats an earlier one.
void print_lookup_row(const std::string &root) {
    std::vector<std::string> folders;
    std::string path;
    for (int copy = 0; copy < FOLDER_COPIES; ++copy) {
        folders.push_back(root + "/absolute-" + std::to_string(copy));
        mkdir(folders.back().c_str(), 0755);
        path += (copy == 0 ? "" : ":") + folders.back();
    }
    PairedMedians row = paired_rounds([&] { return microseconds_per_entry(path, FOLDER_COPIES); },
                                      [&] { return microseconds_of_lookups(folders); });
    std::printf(
        "search_path per absolute folder vs its %zu look-ups alone\t%f\t%f\t%f\tus/folder\n",
        CANDIDATES.size(), row.ours, row.base, row.ratio);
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
    print_lookup_row(root);
    std::filesystem::remove_all(root);
    return 0;
}
