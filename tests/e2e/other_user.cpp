#include "tests/e2e/other_user.h"

#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr uid_t FIRST_UID = 60000;
constexpr uid_t UIDS = 5000;

// rwxr-xr-x
constexpr fs::perms EVERYONE_RUNS = fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec;

// Whether a process has `uid` as its real, effective, saved or file-system
// user id.
bool has_process(uid_t uid) {
    for (const fs::directory_entry &entry : fs::directory_iterator("/proc")) {
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("Uid:")) {
                std::istringstream ids(line.substr(4));
                for (uid_t id = 0; ids >> id;) {
                    if (id == uid) {
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

// Claims `uid` for this process: an abstract socket name binds once on the
// machine and is released when the process ends, whatever the file system.
int claim(uid_t uid) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string name = "tovik-test-uid-" + std::to_string(uid);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), size) == 0) {
        return fd;
    }
    if (fd >= 0) {
        close(fd);
    }
    return -1;
}

// A copy of `file` in `folder` that everyone may run.
std::string copy_into(const std::string &folder, const std::string &file) {
    std::string copy = folder + "/" + fs::path(file).filename().string();
    fs::copy_file(file, copy);
    fs::permissions(copy, EVERYONE_RUNS);
    return copy;
}

} // namespace

// The search starts at a place of this test process's own, so that runs
// side by side seldom try the same ids.
OtherUser::OtherUser(const std::string &scratch) {
    for (uid_t offset = 0; offset < UIDS && claim_ < 0; ++offset) {
        uid_ = FIRST_UID + (static_cast<uid_t>(getpid()) + offset) % UIDS;
        claim_ = claim(uid_);
        if (claim_ >= 0 && has_process(uid_)) {
            close(claim_);
            claim_ = -1;
        }
    }
    EXPECT_GE(claim_, 0) << "every user id from " << FIRST_UID << " has a process";
    fs::permissions(scratch, fs::perms::others_exec, fs::perm_options::add);
    folder_ = scratch + "/user-" + std::to_string(uid_);
    fs::create_directory(folder_);
    fs::permissions(folder_, EVERYONE_RUNS);
    tovik_ = copy_into(folder_, TOVIK_BINARY);
    copy_into(folder_, fs::path(TOVIK_BINARY).parent_path() / "tovik-open");
    probe_ = copy_into(folder_, PROBE_BINARY);
    EXPECT_TRUE(others_may_reach(folder_)) << "the user cannot reach " << folder_;
}

OtherUser::~OtherUser() {
    if (claim_ >= 0) {
        close(claim_);
    }
}

std::vector<std::string> OtherUser::runner() const {
    std::string id = std::to_string(uid_);
    return {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
}
