// Fuzzes search_path over random PATH, PATHEXT and target values in a
// scratch tree.
//
// The input is split at its first two NUL bytes: the Unix PATH, the target
// (converted from bytes as the entry converts argv) and PATHEXT.
#include "launcher/search.h"
#include "platform/linux/text/utf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr const char *FOLDERS[] = {"bin", "bin/tool.com", "My;Dir", "caf\xff"};
constexpr const char *FILES[] = {"bin/tool.exe", "bin/run", "My;Dir/run", "caf\xff/x.bat", "r.txt"};
std::string scratch_root;

void remove_scratch_tree() {
    for (const char *file : FILES) {
        unlink(file);
    }
    for (auto folder = std::rbegin(FOLDERS); folder != std::rend(FOLDERS); ++folder) {
        rmdir(*folder);
    }
    rmdir(scratch_root.c_str());
}

// bin/tool.exe, "My;Dir"/run, a folder named tool.com and a name that is
// not UTF-8, so that random values meet real files; below TMPDIR, gone at
// exit.
void make_scratch_tree() {
    const char *base = std::getenv("TMPDIR");
    scratch_root =
        std::string(base != nullptr && base[0] != 0 ? base : "/tmp") + "/tovik-search-fuzz-XXXXXX";
    if (mkdtemp(scratch_root.data()) == nullptr || chdir(scratch_root.c_str()) != 0) {
        std::abort();
    }
    for (const char *folder : FOLDERS) {
        mkdir(folder, 0755);
    }
    for (const char *file : FILES) {
        std::fclose(std::fopen(file, "w"));
    }
    std::atexit(remove_scratch_tree);
}

// The next piece of `input` up to a NUL, which it consumes.
std::string next_piece(std::string_view &input) {
    std::size_t end = input.find('\0');
    std::string piece(input.substr(0, end));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return piece;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    make_scratch_tree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char *>(data), size);
    std::string path = next_piece(input);
    WideString target = utf16_from_bytes(next_piece(input));
    setenv("PATH", path.c_str(), 1);
    setenv("PATHEXT", std::string(input.substr(0, input.find('\0'))).c_str(), 1);
    LPWSTR full_path = nullptr;
    if (search_path(target.c_str(), &full_path) && wide_length(full_path) >= MAX_PATH) {
        std::abort();
    }
    std::free(full_path);
    return 0;
}
