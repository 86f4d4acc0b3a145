// Linux backend, processes: what a start asks for beside its command line,
// the process attribute list and the priority class as a nice value.
#include "platform/linux/process/processes.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

// Process attribute lists. The machine and the handle list mean something
// here (CreateProcessW checks what they hold). Any other is refused, as
// Windows refuses one it does not know: the job list among them, so that a
// child to be waited for is started suspended, which here makes it enter
// the job before it executes.

namespace {

SIZE_T list_size(DWORD count) {
    return sizeof(PROC_THREAD_ATTRIBUTE_LIST) + count * sizeof(ProcThreadAttribute);
}

} // namespace

static_assert(sizeof(PROC_THREAD_ATTRIBUTE_LIST) % alignof(ProcThreadAttribute) == 0,
              "entries follow the header without padding");

ProcThreadAttribute *attribute_entries(LPPROC_THREAD_ATTRIBUTE_LIST list) {
    return reinterpret_cast<ProcThreadAttribute *>(list + 1);
}

const ProcThreadAttribute *find_attribute(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD_PTR attribute) {
    ProcThreadAttribute *entries = attribute_entries(list);
    for (DWORD i = 0; i < list->count; ++i) {
        if (entries[i].attribute == attribute) {
            return &entries[i];
        }
    }
    return nullptr;
}

BOOL InitializeProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD attribute_count,
                                       DWORD flags, PSIZE_T size) {
    if (flags != 0 || size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SIZE_T needed = list_size(attribute_count);
    // As on Windows, a null list or a small buffer asks for the size.
    if (list == nullptr || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *list = PROC_THREAD_ATTRIBUTE_LIST{attribute_count, 0};
    return TRUE;
}

BOOL UpdateProcThreadAttribute(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD flags, DWORD_PTR attribute,
                               PVOID value, SIZE_T size, PVOID previous_value,
                               PSIZE_T return_size) {
    if (attribute != PROC_THREAD_ATTRIBUTE_MACHINE_TYPE &&
        attribute != PROC_THREAD_ATTRIBUTE_HANDLE_LIST) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // The machine is a 16-bit value, the handle list one handle or more;
    // each attribute appears once.
    bool sized = attribute == PROC_THREAD_ATTRIBUTE_MACHINE_TYPE
                     ? size == sizeof(WORD)
                     : size != 0 && size % sizeof(HANDLE) == 0;
    if (list == nullptr || flags != 0 || value == nullptr || !sized || previous_value != nullptr ||
        return_size != nullptr || find_attribute(list, attribute) != nullptr ||
        list->count == list->capacity) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    attribute_entries(list)[list->count++] = ProcThreadAttribute{attribute, size, value};
    return TRUE;
}

// The list holds nothing beyond its buffer, which stays the caller's.
void DeleteProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST /*list*/) {}

// Priority classes as nice values, from the lowest class to the highest.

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
