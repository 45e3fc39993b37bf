// The tests' system interface on POSIX. Only code for these systems belongs here.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "test_platform.h"

// Runs a program with given input and collects its output, and supplies the tests' paths,
// temporary folder, line ending and guarded memory. run_child writes the input into a pipe before
// the spawn, then drains the child's two output pipes with poll until both reach their end or the
// deadline passes, and only then reaps the child. Guarded memory comes in pairs of calls: what
// obtain_guarded_bytes maps, release_guarded_bytes unmaps whole.
extern char** environ;

ChildResult run_child(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                      int timeout_seconds) {
    ChildResult r;
    // The input is written whole before the child starts, so it must fit in
    // the pipe's buffer; the inputs the tests give are small class files.
    if (input.size() > 65536) {
        r.launch_error = "the input does not fit in a pipe";
        return r;
    }
    int out_pipe[2], err_pipe[2], in_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || pipe(in_pipe) != 0) {
        r.launch_error = std::string("pipe: ") + std::strerror(errno);
        return r;
    }
    bool written = write(in_pipe[1], input.data(), input.size()) == static_cast<ssize_t>(input.size());
    // With the last write end closed before the spawn, the child reads the input and then end of
    // file; a copy left open would keep it waiting for more.
    close(in_pipe[1]);
    if (!written) {
        r.launch_error = "the input could not be written";
        for (int fd : {in_pipe[0], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers reach into the strings of `all`, so `all` must stay alive and unchanged until
    // posix_spawn returns.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends: while it held a write end itself, the reads below
    // would never see end of file.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (rc != 0) {
        r.launch_error = std::string("posix_spawn: ") + std::strerror(rc);
        close(out_pipe[0]);
        close(err_pipe[0]);
        return r;
    }
    r.started = true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open_fds = 2;
    char buf[65536];
    while (open_fds > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            r.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        // A failed poll, such as one interrupted by a signal, goes round again, where the time
        // left is worked out anew.
        if (poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the other stream can go on alone, and the
                // cleanup after the loop won't close this one twice.
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    for (pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A death by signal becomes 128 plus its number, so a child killed at the deadline gives 128 +
    // 9 = 137.
    r.exit_code = static_cast<uint32_t>(WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus));
    return r;
}

std::string program_binary_path(const std::string& program) { return program == "krelx" ? KRELX_BINARY : KREL_BINARY; }

std::string make_temp_dir() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/krel-tests-XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    return dir;
}

const char* stdout_line_end() { return "\n"; }

GuardedBytes obtain_guarded_bytes(size_t size) {
    GuardedBytes g;
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Whole pages for the data plus one guard page. With 4096-byte pages, size 5000 takes 2 + 1 =
    // 3: the guard starts at 8192 and data at 3192, so data + size is the guard's first byte. Size
    // 0 is raised to two pages, and data is then the guard itself.
    size_t pages = (size + page - 1) / page + 1;
    if (pages < 2) pages = 2;
    void* m = mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return g;
    g.base = m;
    g.length = pages * page;
    uint8_t* guard = static_cast<uint8_t*>(m) + (pages - 1) * page;
    mprotect(guard, page, PROT_NONE);
    g.data = guard - size;
    return g;
}

void release_guarded_bytes(const GuardedBytes& bytes) {
    if (bytes.base != nullptr) munmap(bytes.base, bytes.length);
}
