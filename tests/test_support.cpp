#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "classfile/parser.h"
#include "listing/listing.h"

extern char** environ;

ParsedClass::ParsedClass(const std::vector<uint8_t>& bytes, PoolKinds kinds)
    : model(parse_class(bytes.data(), static_cast<int32_t>(bytes.size()), kinds)) {}

ParsedClass::~ParsedClass() { release_class(model); }

std::string list_class(const ClassModel* model, bool expand) {
    int saved = expand_attributes;
    expand_attributes = expand ? 1 : 0;
    std::string s = capture([&] { print_class(model); });
    expand_attributes = saved;
    return s;
}

RunResult run_krel_binary(const std::vector<std::string>& args, int timeout_seconds, const std::string& input) {
    return run_binary(KREL_BINARY, args, timeout_seconds, input);
}

RunResult run_krelx_binary(const std::vector<std::string>& args, int timeout_seconds, const std::string& input) {
    return run_binary(KRELX_BINARY, args, timeout_seconds, input);
}

RunResult run_binary(const std::string& path, const std::vector<std::string>& args, int timeout_seconds,
                     const std::string& input) {
    RunResult r;
    // The input is written whole before the child starts, so it must fit in
    // the pipe's buffer; the inputs the tests give are small class files.
    if (input.size() > 65536) return r;
    int out_pipe[2], err_pipe[2], in_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || pipe(in_pipe) != 0) return r;
    bool written = write(in_pipe[1], input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(in_pipe[1]);
    if (!written) {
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
    std::vector<std::string> all{path};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (rc != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        return r;
    }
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
        if (poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    for (pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return r;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string temp_dir() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/krel-tests-XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    return dir;
}

std::string write_temp_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = temp_dir() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string source_path(const std::string& relative) { return std::string(KREL_SOURCE_DIR) + "/" + relative; }

std::vector<NamedClass> sample_classes() {
    std::vector<NamedClass> all;
    for (const char* dir : {"tests/fixtures/classes", "tests/fixtures/modern/classes", "examples"}) {
        std::filesystem::path p = source_path(dir);
        if (!std::filesystem::is_directory(p)) continue;
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(p))
            if (e.path().extension() == ".class") files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) all.push_back({f.stem().string(), read_file(f.string())});
    }
    for (NamedClass& c : hand_built_classes()) all.push_back({"hand_" + c.name, std::move(c.bytes)});
    return all;
}

bool holds_text(const std::vector<uint8_t>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}
