// Linux backend, processes: the formats registered with the kernel
// (binfmt_misc), which it executes through an interpreter of their own:
// a file is of one by its first bytes or by its name's extension.
#include "platform/linux/files/paths.h"
#include "platform/linux/process/processes.h"

#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Where the kernel shows its registered formats, one file each beside
// "register" and "status"; empty where binfmt_misc is not mounted.
constexpr char FORMATS_FOLDER[] = "/proc/sys/fs/binfmt_misc";

// One registered format, as its file shows it:
//   enabled
//   interpreter /usr/bin/qemu-aarch64
//   flags: OCF
//   offset 0
//   magic 7f454c46...
//   mask ffffffff...
// or, instead of the last three lines, "extension .exe".
struct RegisteredFormat {
    bool enabled = false;
    std::optional<std::string> extension;
    std::size_t offset = 0;
    std::string magic;
    std::string mask; // empty: every bit of the magic counts
};

int hex_digit(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    return digit >= 'a' && digit <= 'f' ? digit - 'a' + 10 : -1;
}

// The bytes that lower-case `hex` spells; what follows a bad digit is cut.
std::string bytes_of_hex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        int high = hex_digit(hex[i]);
        int low = hex_digit(hex[i + 1]);
        if (high < 0 || low < 0) {
            break;
        }
        bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
}

RegisteredFormat read_format(std::string_view text) {
    RegisteredFormat format;
    format.enabled = text.starts_with("enabled\n");
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with("extension .")) {
            format.extension = std::string(line.substr(11));
        } else if (line.starts_with("offset ")) {
            format.offset = std::strtoul(std::string(line.substr(7)).c_str(), nullptr, 10);
        } else if (line.starts_with("magic ")) {
            format.magic = bytes_of_hex(line.substr(6));
        } else if (line.starts_with("mask ")) {
            format.mask = bytes_of_hex(line.substr(5));
        }
    }
    return format;
}

// As the kernel matches: the text after the last '.' of the name it
// executes, or the magic at its offset in the head, bit by bit under the
// mask. An empty magic claims nothing.
bool claims(const RegisteredFormat &format, std::string_view head, std::string_view path) {
    if (format.extension) {
        std::size_t dot = path.rfind('.');
        return dot != std::string_view::npos && path.substr(dot + 1) == *format.extension;
    }
    if (format.magic.empty() || format.offset > head.size() ||
        head.size() - format.offset < format.magic.size()) {
        return false;
    }
    for (std::size_t i = 0; i < format.magic.size(); ++i) {
        unsigned char differ = head[format.offset + i] ^ format.magic[i];
        unsigned char mask = i < format.mask.size() ? format.mask[i] : 0xFF;
        if ((differ & mask) != 0) {
            return false;
        }
    }
    return true;
}

bool is_format_file(const char *name) {
    return name[0] != '.' && std::strcmp(name, "register") != 0 && std::strcmp(name, "status") != 0;
}

} // namespace

bool registered_format_claims(std::string_view head, std::string_view path) {
    std::string folder = FORMATS_FOLDER;
    if (file_text(folder + "/status").value_or(std::string()) != "enabled\n") {
        return false;
    }
    DIR *directory = opendir(FORMATS_FOLDER);
    if (directory == nullptr) {
        return false;
    }
    bool claimed = false;
    while (const dirent *entry = claimed ? nullptr : readdir(directory)) {
        if (is_format_file(entry->d_name)) {
            std::optional<std::string> text = file_text(folder + "/" + entry->d_name);
            RegisteredFormat format = read_format(text.value_or(std::string()));
            claimed = format.enabled && claims(format, head, path);
        }
    }
    closedir(directory);
    return claimed;
}
