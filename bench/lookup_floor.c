/* The floor of a search: a static program that looks for its first
 * argument as the command does when PATHEXT is set, with one look-up per
 * suffix piece in the current directory and then in each PATH folder,
 * starts the first file found and ends without waiting. */
#include <limits.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

extern char **environ;

/* The first of `folder`/`name` followed by each piece of `suffixes`, the
 * empty piece included, that exists; its path goes to `found`. */
static int find_in(const char *folder, size_t folder_length, const char *name,
                   const char *suffixes, char *found) {
    const char *piece = suffixes;
    for (;;) {
        size_t piece_length = strcspn(piece, ";");
        struct stat status;
        int written = snprintf(found, PATH_MAX, "%.*s/%s%.*s", (int)folder_length, folder, name,
                               (int)piece_length, piece);
        if (written > 0 && written < PATH_MAX && stat(found, &status) == 0) {
            return 1;
        }
        if (piece[piece_length] == 0) {
            return 0;
        }
        piece += piece_length + 1;
    }
}

int main(int argc, char **argv) {
    const char *path = getenv("PATH");
    const char *suffixes = getenv("PATHEXT");
    char found[PATH_MAX];
    pid_t child;
    if (argc < 2 || path == NULL || suffixes == NULL) {
        return 2;
    }
    if (!find_in(".", 1, argv[1], suffixes, found)) {
        const char *folder = path;
        for (;;) {
            size_t length = strcspn(folder, ":");
            if (find_in(folder, length, argv[1], suffixes, found)) {
                break;
            }
            if (folder[length] == 0) {
                return 1;
            }
            folder += length + 1;
        }
    }
    return posix_spawn(&child, found, 0, 0, argv + 1, environ) == 0 ? 0 : 1;
}
