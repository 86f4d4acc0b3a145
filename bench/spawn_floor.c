/* The floor of a start: a static program that only starts its arguments
 * as a program, looked up on PATH, and ends without waiting. */
#include <spawn.h>

extern char **environ;

int main(int argc, char **argv) {
    pid_t child;
    if (argc < 2) {
        return 2;
    }
    return posix_spawnp(&child, argv[1], 0, 0, argv + 1, environ) == 0 ? 0 : 1;
}
