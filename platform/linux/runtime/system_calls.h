// Linux backend: the system calls this layer makes directly: those not
// every C library wraps (musl has none of the pidfd, close_range and
// execveat calls), and one it wraps at a cost, so that the command builds
// and runs the same on either.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

namespace kernel {

// The flag of close_range that marks the descriptors close-on-exec.
constexpr unsigned MARK_CLOSE_ON_EXEC = 1U << 2;

// An open in one system call: musl's open follows O_CLOEXEC with a second
// one, for kernels older than any this command runs on. Never creates.
inline int open(const char *path, int flags) {
    return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags));
}

inline int pidfd_open(pid_t pid, unsigned flags) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, flags));
}

inline int pidfd_send_signal(int pidfd, int signal) {
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

inline int close_range(unsigned first, unsigned last, unsigned flags) {
    return static_cast<int>(syscall(SYS_close_range, first, last, flags));
}

inline int execveat(int fd, const char *path, char *const argv[], char *const envp[], int flags) {
    return static_cast<int>(syscall(SYS_execveat, fd, path, argv, envp, flags));
}

// Fills `block` with the folder's next entries, each a struct of the
// kernel's 64-bit layout; 0 after the last.
inline ssize_t folder_entries(int folder, void *block, std::size_t size) {
    return syscall(SYS_getdents64, folder, block, size);
}

} // namespace kernel
