// memprobe CMD ARGS...: runs CMD with its standard output sent to /dev/null
// and prints "<peak resident KiB> <exit status>" of it.
//
// Linked statically and kept tiny on purpose: on Linux the peak that wait4
// reports for a child includes the memory its parent had mapped at the fork,
// so measuring from the (larger) benchmark driver would hide a small peak.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    if (wait4(pid, &status, 0, &ru) < 0) return 2;
    std::printf("%ld %d\n", ru.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
