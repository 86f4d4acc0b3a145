// Linux backend: priority classes as nice values, from the lowest class to
// the highest.
#include "platform/posix/priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

struct PriorityNice {
    DWORD priority_class;
    int nice;
};

constexpr PriorityNice PRIORITY_NICE[] = {
    {IDLE_PRIORITY_CLASS, 19},  {BELOW_NORMAL_PRIORITY_CLASS, 10},
    {NORMAL_PRIORITY_CLASS, 0}, {ABOVE_NORMAL_PRIORITY_CLASS, -5},
    {HIGH_PRIORITY_CLASS, -10}, {REALTIME_PRIORITY_CLASS, -20},
};

// The lowest nice value this process may take: RLIMIT_NICE allows down to
// 20 - its value, and the present value is always allowed.
int lowest_allowed_nice() {
    errno = 0;
    int own = getpriority(PRIO_PROCESS, 0);
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return own;
    }
    int by_limit = 20 - static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 40));
    return std::min(own, by_limit);
}

} // namespace

bool nice_of_flags(DWORD creation_flags, std::optional<int> &nice) {
    nice.reset();
    for (const PriorityNice &entry : PRIORITY_NICE) {
        if ((creation_flags & entry.priority_class) != 0) {
            if (nice) {
                return false;
            }
            nice = entry.nice;
        }
    }
    return true;
}

// A raise beyond what the user may make falls back, as Windows gives the
// high class instead of realtime to a user without the privilege.
void set_own_nice(int nice) {
    if (setpriority(PRIO_PROCESS, 0, nice) != 0 && (errno == EACCES || errno == EPERM)) {
        (void)setpriority(PRIO_PROCESS, 0, std::max(nice, lowest_allowed_nice()));
    }
}
