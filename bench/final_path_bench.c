/* The final path of a program the direct route opened, three ways, each
 * with the open it needs: the kernel's name of the descriptor
 * (/proc/self/fd/N, today's way), the name's own real path (realpath), and
 * an open that refuses every link, after which a name without links, "."
 * or ".." is its own final path (the real path where it fails). Each is
 * confirmed by device and inode. Prints, per name given, the median time of
 * each way over rounds in which they take turns, and its ratio to today's.
 * Built on musl, the command's C library. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#define ROUNDS 31
#define RUNS 200

/* struct open_how and RESOLVE_NO_SYMLINKS of the kernel's openat2. */
struct open_how {
    unsigned long long flags, mode, resolve;
};
#define RESOLVE_NO_SYMLINKS 0x04

static int same_file(const char *name, const struct stat *opened) {
    struct stat status;
    return stat(name, &status) == 0 && status.st_dev == opened->st_dev &&
           status.st_ino == opened->st_ino;
}

static int by_descriptor(const char *path, char *final) {
    int fd = (int)syscall(SYS_openat, AT_FDCWD, path, O_PATH | O_CLOEXEC);
    struct stat opened;
    char link[32];
    fstat(fd, &opened);
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, final, PATH_MAX - 1);
    final[length < 0 ? 0 : length] = 0;
    int found = length > 0 && same_file(final, &opened);
    close(fd);
    return found;
}

static int by_real_path(const char *path, char *final) {
    int fd = (int)syscall(SYS_openat, AT_FDCWD, path, O_PATH | O_CLOEXEC);
    struct stat opened;
    fstat(fd, &opened);
    int found = realpath(path, final) != NULL && same_file(final, &opened);
    close(fd);
    return found;
}

static int plain_name(const char *path) {
    return path[0] == '/' && strstr(path, "//") == NULL && strstr(path, "/./") == NULL &&
           strstr(path, "/../") == NULL;
}

static int by_name_without_links(const char *path, char *final) {
    struct open_how how = {O_PATH | O_CLOEXEC, 0, RESOLVE_NO_SYMLINKS};
    int fd = (int)syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how);
    if (fd < 0 || !plain_name(path)) {
        if (fd >= 0) {
            close(fd);
        }
        return by_real_path(path, final);
    }
    struct stat opened;
    fstat(fd, &opened);
    strcpy(final, path);
    int found = same_file(final, &opened);
    close(fd);
    return found;
}

static double seconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

static int by_value(const void *a, const void *b) {
    double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

int main(int argc, char **argv) {
    int (*ways[])(const char *, char *) = {by_descriptor, by_real_path, by_name_without_links};
    const char *names[] = {"/proc/self/fd", "realpath", "no links, else realpath"};
    enum { WAYS = sizeof ways / sizeof ways[0] };
    char final[PATH_MAX];
    for (int name = 1; name < argc; ++name) {
        double medians[WAYS][ROUNDS];
        for (int round = 0; round < ROUNDS; ++round) {
            for (int turn = 0; turn < WAYS; ++turn) {
                int way = (round + turn) % WAYS;
                double start = seconds();
                for (int run = 0; run < RUNS; ++run) {
                    ways[way](argv[name], final);
                }
                medians[way][round] = (seconds() - start) / RUNS;
            }
        }
        double today = 0;
        for (int way = 0; way < WAYS; ++way) {
            if (!ways[way](argv[name], final)) {
                printf("%s\t%s\tfails\n", argv[name], names[way]);
                continue;
            }
            qsort(medians[way], ROUNDS, sizeof medians[way][0], by_value);
            double median = medians[way][ROUNDS / 2] * 1e6;
            today = way == 0 ? median : today;
            printf("%s\t%s\t%.2f us\t%.2f\t-> %s\n", argv[name], names[way], median,
                   median / today, final);
        }
    }
    return 0;
}
