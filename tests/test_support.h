// Shared helpers for the tests: parse-and-list in process, and running the
// real binary with its standard output and standard error kept apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classfile/model.h"
#include "classfile/parser.h"
#include "hostile_classes.h"
#include "listing/context.h"
#include "test_platform.h"

// Parses `bytes`; returns nullptr when the parser refuses them.
struct ParsedClass {
    ClassModel* model = nullptr;
    ParsedClass() = default;
    explicit ParsedClass(const std::vector<uint8_t>& bytes, PoolKinds kinds = PoolKinds::Classic);
    ~ParsedClass();
    ParsedClass(const ParsedClass&) = delete;
    ParsedClass& operator=(const ParsedClass&) = delete;
    ClassModel* operator->() const { return model; }
    explicit operator bool() const { return model != nullptr; }
};

// The listing options of the program that parses as `model` was parsed:
// krelx's for the later pool kinds, krel's for the classic ones.
ListingOptions options_for(const ClassModel* model);

// The whole listing of a parsed class, decoded (expand = true) or as -b
// shows it, by the program that parses as it was parsed (options_for).
std::string list_class(const ClassModel* model, bool expand = true);
// The diff form of the listing (krelx -d), decoded.
std::string list_class_diff(const ClassModel* model);
// The declarations view (krelx -a) at a visibility level.
std::string list_class_declarations(const ClassModel* model, Visibility visibility = Visibility::Private);
// The same with each member's descriptor under it (krelx -s).
std::string list_class_descriptors(const ClassModel* model);

// Runs a function that prints through the listing context it is handed (made
// with `options`) and returns what it printed.
template <typename F>
std::string capture(F&& f, const ListingOptions& options = {});

struct RunResult {
    int status = -1;         // the exit status as a shell sees it (0..255)
    uint32_t exit_code = 0;  // as the system keeps it (on Windows, all 32 bits)
    std::string out;         // standard output with its line ends as LF
    std::string raw_out;     // standard output as written
    std::string err;         // standard error with its line ends as LF
    bool timed_out = false;
};

// Runs the krel or the krelx binary with these arguments (not counting the
// program name). Its standard input is a pipe that holds `input` and is then
// closed.
RunResult run_krel_binary(const std::vector<std::string>& args, int timeout_seconds = 30,
                          const std::string& input = "");
RunResult run_krelx_binary(const std::vector<std::string>& args, int timeout_seconds = 30,
                           const std::string& input = "");
// The same for a run of krel or krelx started in another way.
RunResult krel_run_result(const ChildResult& child);

// Files: reading whole files, a scratch directory per test run.
std::vector<uint8_t> read_file(const std::string& path);
std::string write_temp_file(const std::string& name, const std::vector<uint8_t>& bytes);
std::string temp_dir();

// Source-tree paths.
std::string source_path(const std::string& relative);

// Every class file the tests have at hand, in a fixed order: the compiled
// fixtures (tests/fixtures/classes, tests/fixtures/modern/classes and
// tests/fixtures/attrs/classes), the bundled examples and the hand-assembled
// classes (named "hand_...").
std::vector<NamedClass> sample_classes();

// True when `bytes` hold the text anywhere (a class without the bytes of the
// name "BootstrapMethods" can have no attribute of that name).
bool holds_text(const std::vector<uint8_t>& bytes, const std::string& text);

template <typename F>
std::string capture(F&& f, const ListingOptions& options) {
    Listing lst(options, OutputTarget::Capture);
    f(lst);
    out_flush(lst.out);
    return std::move(lst.out.captured);
}
