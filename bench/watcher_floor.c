/* The floor of a waiting start in a job: a static program that forks one
 * watcher, which lives until this program ends, then starts its arguments
 * as a program, looked up on PATH, waits for it and exits with its code. */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

int main(int argc, char **argv) {
    int channel[2];
    pid_t child;
    int status;
    char end;
    if (argc < 2 || pipe(channel) != 0) {
        return 127;
    }
    if (fork() == 0) {
        /* The read returns when this program's end closes the channel. */
        close(channel[1]);
        (void)read(channel[0], &end, 1);
        _exit(0);
    }
    /* The program it starts does not keep the watcher. */
    close(channel[0]);
    fcntl(channel[1], F_SETFD, FD_CLOEXEC);
    if (posix_spawnp(&child, argv[1], 0, 0, argv + 1, environ) != 0) {
        return 127;
    }
    if (waitpid(child, &status, 0) != child) {
        return 1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
