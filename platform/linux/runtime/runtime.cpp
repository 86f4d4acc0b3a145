// Linux backend, runtime state: the thread's last error, the end of the
// process, the tick count and ids, loaded modules, COM, and CloseHandle for
// every kind of handle.
#include "platform/linux/runtime/runtime.h"

#include "platform/linux/runtime/system_calls.h"
#include "platform/linux/runtime/windows_extras.h"
#include "platform/wide_text.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <iterator>

// The thread's last-error value.

namespace {
// Plain values only: a thread-local object with a destructor would make
// the C library allocate at its first use, and fail the command when
// memory runs out. Small ones: musl keeps a few dozen bytes of them in its
// own data and maps pages of their own for more.
thread_local DWORD last_error = ERROR_SUCCESS;
// A failed look-up whose error is still to be worked out, and how.
thread_local DWORD (*deferred_work_out)(const char *subject) = nullptr;
thread_local const char *deferred_subject = nullptr;
} // namespace

void set_deferred_error(DWORD (*work_out)(const char *subject), const char *subject) {
    deferred_work_out = work_out;
    deferred_subject = subject;
}

DWORD GetLastError() {
    if (deferred_work_out != nullptr) {
        last_error = deferred_work_out(deferred_subject);
        deferred_work_out = nullptr;
    }
    return last_error;
}

void SetLastError(DWORD error) {
    deferred_work_out = nullptr;
    last_error = error;
}

// The descriptors of the process.

namespace {

// Closes the descriptors from `first` to `last`; none when the range is
// empty, as it is between neighbours.
void close_between(unsigned first, unsigned last) {
    if (first <= last) {
        kernel::close_range(first, last, 0);
    }
}

} // namespace

void close_descriptors_except(std::initializer_list<int> kept) {
    unsigned next = 3;
    // The few kept descriptors, smallest first, each leaving a gap below it.
    int sorted[4] = {};
    std::size_t count = std::min(kept.size(), std::size(sorted));
    std::copy_n(kept.begin(), count, sorted);
    std::sort(sorted, sorted + count);
    for (std::size_t i = 0; i < count; ++i) {
        auto fd = static_cast<unsigned>(sorted[i]);
        if (fd >= next) {
            close_between(next, fd - 1);
            next = fd + 1;
        }
    }
    close_between(next, ~0U);
}

// The end of the process.

namespace {
int relayed_signal = 0;
} // namespace

void end_by_signal(int number) {
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // A core pipe handler ignores the limit, so the process is also made
    // one that is never dumped.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    signal(number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
}

void relay_signal_at_exit(int number) {
    relayed_signal = number;
}

void ExitProcess(UINT exit_code) {
    if (relayed_signal != 0 && exit_code == 128 + static_cast<UINT>(relayed_signal)) {
        end_by_signal(relayed_signal);
    }
    // exit, not _exit: the sanitizer build checks for leaks at this point.
    std::exit(static_cast<int>(exit_code));
}

// The tick count and the process and thread ids.

DWORD GetTickCount() {
    // Milliseconds since boot, suspended time included, wrapping at 2^32
    // as the Windows count does.
    timespec now = {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    auto milliseconds = static_cast<unsigned long long>(now.tv_sec) * 1000 +
                        static_cast<unsigned long long>(now.tv_nsec) / 1000000;
    return static_cast<DWORD>(milliseconds);
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

DWORD GetCurrentThreadId() {
    // The kernel's thread id, unique among the live threads of the system.
    return static_cast<DWORD>(gettid());
}

// COM. No shell verb here is carried out by a component that needs an
// apartment, so the initialisation has nothing to prepare and succeeds.

HRESULT CoInitializeEx(LPVOID /*reserved*/, DWORD /*co_init*/) {
    return S_OK;
}

// Window messages. No thread here has windows or a message queue, so no
// message ever arrives.

BOOL PeekMessageW(MSG * /*message*/, HWND /*window*/, UINT /*filter_min*/, UINT /*filter_max*/,
                  UINT /*remove*/) {
    return FALSE;
}

LRESULT DispatchMessageW(const MSG * /*message*/) {
    return 0;
}

// Module handles, and entry points found among the global symbols.

namespace {

// Both names stand for the process itself: its own code, and the system
// library whose exports a preloaded library may supply.
char own_module;
char system_module;

HMODULE module_handle(char &module) {
    return reinterpret_cast<HMODULE>(&module);
}

// Module names compare without regard to case, as on Windows.
bool is_system_library(const WCHAR *name) {
    return equals_ignoring_ascii_case(name, WIDE_LITERAL("ntdll.dll"));
}

} // namespace

HMODULE GetModuleHandleW(LPCWSTR module_name) {
    if (module_name == nullptr) {
        return module_handle(own_module);
    }
    if (is_system_library(module_name)) {
        return module_handle(system_module);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name) {
    bool known = module == module_handle(own_module) || module == module_handle(system_module);
    // A value below 0x10000 is an ordinal, which no Linux symbol has.
    bool by_name = reinterpret_cast<UINT_PTR>(proc_name) >= 0x10000;
    void *symbol = known && by_name ? dlsym(RTLD_DEFAULT, proc_name) : nullptr;
    if (symbol == nullptr) {
        SetLastError(known ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

// CloseHandle for every kind of handle.

BOOL CloseHandle(HANDLE object) {
    HandleHeader *handle = handle_header(object);
    if (handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (handle->close != nullptr) {
        handle->close(handle);
    }
    return TRUE;
}
