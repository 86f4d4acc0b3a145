// Linux backend: priority classes as nice values, from the lowest class to
// the highest.
#include "platform/posix/priority.h"

#include <pthread.h>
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

struct NiceCall {
    int nice;
    int (*work)(void *context);
    void *context;
    int result;
};

// The lowest nice value this thread may take: RLIMIT_NICE allows down to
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

// A raise beyond what the user may make falls back, as Windows gives the
// high class instead of realtime to a user without the privilege.
void set_thread_nice(int nice) {
    auto thread = static_cast<id_t>(gettid());
    if (setpriority(PRIO_PROCESS, thread, nice) != 0 && (errno == EACCES || errno == EPERM)) {
        (void)setpriority(PRIO_PROCESS, thread, std::max(nice, lowest_allowed_nice()));
    }
}

void *run_nice_call(void *argument) {
    auto *call = static_cast<NiceCall *>(argument);
    set_thread_nice(call->nice);
    call->result = call->work(call->context);
    return nullptr;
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

int call_at_nice(int nice, int (*work)(void *context), void *context) {
    NiceCall call{nice, work, context, 0};
    pthread_t thread;
    if (pthread_create(&thread, nullptr, run_nice_call, &call) != 0) {
        return EAGAIN;
    }
    pthread_join(thread, nullptr);
    return call.result;
}
