// What the tests need from the system, behind one small interface with one
// implementation per system (tests/posix/, tests/windows/): running a child
// process, a memory region with an inaccessible page after it, a scratch
// directory, the paths of the programs and the line end they write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ChildResult {
    bool started = false;
    bool timed_out = false;
    // The exit status as the system keeps it: 0..255 on POSIX (128 + the
    // signal number for a killed child), the whole 32 bits on Windows.
    uint32_t exit_code = 0;
    std::string out;
    std::string err;
    // Why the child did not start, when it did not.
    std::string launch_error;
};

// Runs `program` with `args` (UTF-8 texts, not counting the program name).
// Standard input holds `input` and is then closed (a pipe); standard output
// and standard error are collected apart. A child still running after
// `timeout_seconds` is killed.
ChildResult run_child(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                      int timeout_seconds);

// The binary of a program that the tests run: "krel" or "krelx".
std::string program_binary_path(const std::string& program);

// The scratch directory of this test run, made on the first call (UTF-8).
std::string make_temp_dir();

// The line end that krel writes to standard output on this system.
const char* stdout_line_end();

// `size` writable bytes that end where an inaccessible page begins, so that
// a read one byte past them faults.
struct GuardedBytes {
    uint8_t* data = nullptr;
    void* base = nullptr;
    size_t length = 0;
};
GuardedBytes obtain_guarded_bytes(size_t size);
void release_guarded_bytes(const GuardedBytes& bytes);
