/* The floor of a waiting start: a static program that starts its arguments
 * as a program, looked up on PATH, waits for it and exits with its code. */
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

int main(int argc, char **argv) {
    pid_t child;
    int status;
    if (argc < 2 || posix_spawnp(&child, argv[1], 0, 0, argv + 1, environ) != 0) {
        return 127;
    }
    if (waitpid(child, &status, 0) != child) {
        return 1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
