// The parts of the driver that read the same on both systems: files, the
// probe's report and the texts of expected outputs.
#include "tests/support/driver.h"

#include "tests/support/lossless_text.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

std::string hex_decode(const std::string &hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

std::vector<int> numbers_of(const std::string &list) {
    std::vector<int> numbers;
    std::istringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        numbers.push_back(std::stoi(item));
    }
    return numbers;
}

// The path of UTF-8 `text`, read as UTF-8 on Windows too.
std::filesystem::path utf8_path(const std::string &text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Gives the owner back every folder below `folder` that a test locked, so
// that its entries can be removed.
void unlock_folders(const std::filesystem::path &folder) {
    std::error_code error;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_directory(error) && !entry.is_symlink(error)) {
            unlock_folders(entry.path());
        }
    }
}

} // namespace

ScratchFolder::ScratchFolder() : path_(make_temp_dir()) {}

ScratchFolder::ScratchFolder(ScratchFolder &&other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
}

ScratchFolder::~ScratchFolder() {
    if (path_.empty()) {
        return;
    }
    std::error_code error;
    std::filesystem::remove_all(utf8_path(path_), error);
    if (error) {
        unlock_folders(utf8_path(path_));
        std::filesystem::remove_all(utf8_path(path_), error);
    }
}

void write_file(const std::string &path, const std::string &content, unsigned mode) {
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << content;
    }
    std::filesystem::permissions(path, static_cast<std::filesystem::perms>(mode));
}

std::string read_file(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

bool file_exists(const std::string &path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

bool becomes_true(const std::function<bool()> &condition, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool wait_for_file(const std::string &path, int timeout_ms) {
    return becomes_true([&] { return file_exists(path); }, timeout_ms);
}

bool ends_within(long pid, int timeout_ms) {
    return becomes_true([&] { return process_ended(pid); }, timeout_ms);
}

ProbeReport read_probe_report(const std::string &path) {
    ProbeReport report;
    std::istringstream lines(read_file(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t equals = line.find('=');
        std::string key = line.substr(0, equals);
        std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
        if (key == "arg") {
            report.args.push_back(hex_decode(value));
        } else if (key == "command_line") {
            report.command_line = hex_decode(value);
        } else if (key == "env") {
            report.env.push_back(hex_decode(value));
        } else if (key == "cwd") {
            report.cwd = value;
        } else if (key == "name") {
            report.name = value;
        } else if (key == "pid") {
            report.pid = std::stol(value);
        } else if (key == "ppid") {
            report.ppid = std::stol(value);
        } else if (key == "sid") {
            report.sid = std::stol(value);
        } else if (key == "pgid") {
            report.pgid = std::stol(value);
        } else if (key == "nice") {
            report.nice = std::stoi(value);
        } else if (key == "priority") {
            report.priority = value;
        } else if (key == "job") {
            report.in_job = value == "1";
        } else if (key == "fds") {
            report.fds = numbers_of(value);
        } else if (key == "console") {
            report.console = numbers_of(value);
        } else if (key == "native") {
            report.native_machine = static_cast<unsigned>(std::stoul(value));
        }
    }
    return report;
}

long grandchild_pid(const std::string &path) {
    return std::stol("0" + read_file(path));
}

std::optional<std::string> probe_env(const ProbeReport &report, const std::string &name) {
    for (const std::string &entry : report.env) {
        if (entry.compare(0, name.size() + 1, name + "=") == 0) {
            return entry.substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

const std::string LAUNCH_FAILED = "Application could not be started, or no application "
                                  "associated with the specified file.\nShellExecuteEx failed: ";

std::string utf8_of(const std::u16string &text) {
    return bytes_of_utf16(text);
}

std::string without_thread_ids(const std::string &err) {
    return std::regex_replace(err, std::regex("(^|\n)[0-9a-f]{4,}:"), "$1");
}
