// Another user for a run that root's privileges would spoil: a user id
// that no process has, so that a process limit counts the command alone,
// and copies of the command (its opener beside it) and the probe in a
// folder that this user can reach, wherever the checkout lies.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class OtherUser {
  public:
    // Makes the copies in a new folder below `scratch`, which is opened for
    // searching by everyone; its own parents must be searchable already,
    // as the system's temporary folder is.
    explicit OtherUser(const std::string &scratch);
    ~OtherUser();
    OtherUser(const OtherUser &) = delete;
    OtherUser &operator=(const OtherUser &) = delete;

    // The folder of the copies, which this user may read and search.
    const std::string &folder() const {
        return folder_;
    }
    const std::string &tovik() const {
        return tovik_;
    }
    const std::string &probe() const {
        return probe_;
    }

    // What runs a program as this user, in the group of the same number and
    // without supplementary groups.
    std::vector<std::string> runner() const;

  private:
    uid_t uid_ = 0;
    int claim_ = -1; // held while the user is in use, so no other test takes it
    std::string folder_;
    std::string tovik_;
    std::string probe_;
};
