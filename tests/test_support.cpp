/*
 * Backs the tests with two routes to a listing. In process, a ParsedClass owns the parsed model,
 * options_for picks the program from the model's pool kinds, and a printing function runs inside
 * capture, which hands back the text. Out of process, run_child starts a binary and
 * krel_run_result turns its result into a RunResult with LF line ends, so both routes give text
 * that compares directly. The file helpers supply the bytes and paths that feed either route.
 */
#include "test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "classfile/parser.h"
#include "listing/listing.h"
#include "test_platform.h"

ParsedClass::ParsedClass(const std::vector<uint8_t>& bytes, PoolKinds kinds)
    : model(parse_class(bytes.data(), static_cast<int32_t>(bytes.size()), kinds)) {}

// Also runs for a default-built or refused ParsedClass, where release_class gets a null model.
// Copying is deleted, so no two objects release the same model.
ParsedClass::~ParsedClass() { release_class(model); }

ListingOptions options_for(const ClassModel* model) {
    ListingOptions options;
    options.program = model->pool_kinds == PoolKinds::Extended ? ListingProgram::Krelx : ListingProgram::Krel;
    return options;
}

std::string list_class(const ClassModel* model, bool expand) {
    ListingOptions options = options_for(model);
    options.expand_attributes = expand;
    return capture([&](Listing& lst) { print_class(lst, model); }, options);
}

std::string list_class_diff(const ClassModel* model) {
    ListingOptions options = options_for(model);
    options.diff_form = true;
    return capture([&](Listing& lst) { print_class(lst, model); }, options);
}

std::string list_class_declarations(const ClassModel* model, Visibility visibility) {
    ListingOptions options = options_for(model);
    options.view = ListingView::Declarations;
    options.visibility = visibility;
    // This is the library's overload that prints into a Listing, not the one above that returns a
    // string; the first argument picks it.
    return capture([&](Listing& lst) { list_class(lst, model); }, options);
}

std::string list_class_descriptors(const ClassModel* model) {
    ListingOptions options = options_for(model);
    options.view = ListingView::Declarations;
    options.descriptors = true;
    return capture([&](Listing& lst) { list_class(lst, model); }, options);
}

RunResult run_krel_binary(const std::vector<std::string>& args, int timeout_seconds, const std::string& input) {
    return krel_run_result(run_child(program_binary_path("krel"), args, input, timeout_seconds));
}

RunResult run_krelx_binary(const std::vector<std::string>& args, int timeout_seconds, const std::string& input) {
    return krel_run_result(run_child(program_binary_path("krelx"), args, input, timeout_seconds));
}

RunResult krel_run_result(const ChildResult& child) {
    RunResult r;
    // status keeps its initial -1 here while exit_code stays 0, so only status tells a failed
    // start from a clean exit.
    if (!child.started) {
        // Shown by every check on standard error, so a failure says why.
        r.err = "could not start the program: " + child.launch_error;
        return r;
    }
    r.timed_out = child.timed_out;
    r.exit_code = child.exit_code;
    // Only the low byte is kept, as a shell would show it: an exit code of 0x80000003 gives status
    // 3, and 256 gives 0.
    r.status = static_cast<int>(child.exit_code & 0xFF);
    r.raw_out = child.out;
    // The system's line end taken back to LF, left to right, so that a CR
    // before a line end in the listing itself stays; krelx's messages on
    // standard error end their lines as the listing does.
    const std::string line_end = stdout_line_end();
    auto as_lf = [&](const std::string& text) {
        if (line_end == "\n") return text;
        std::string lf;
        lf.reserve(text.size());
        // With CR LF as the line end, "a\r\r\n" becomes "a\r\n": the first CR is followed by
        // another CR, not LF, so it is copied, and the pair after it becomes one LF.
        for (size_t at = 0; at < text.size();) {
            if (text.compare(at, line_end.size(), line_end) == 0) {
                lf += '\n';
                at += line_end.size();
            } else {
                lf += text[at++];
            }
        }
        return lf;
    };
    r.out = as_lf(child.out);
    r.err = as_lf(child.err);
    return r;
}

namespace {
// A UTF-8 path as the file system takes it, whatever the system's own encoding.
std::filesystem::path fs_path(const std::string& utf8) {
    // The char8_t string makes the path constructor read the bytes as UTF-8; a plain std::string
    // would be read in the system's narrow encoding.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
}  // namespace

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(fs_path(path), std::ios::binary);
    // A file that cannot be opened gives an empty vector and no error, so a test that needs the
    // bytes has to check for that.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string temp_dir() { return make_temp_dir(); }

std::string write_temp_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = temp_dir() + "/" + name;
    std::ofstream out(fs_path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream closes as the function returns, so the caller can open the file at once.
    return path;
}

std::string source_path(const std::string& relative) { return std::string(KREL_SOURCE_DIR) + "/" + relative; }

std::vector<NamedClass> sample_classes() {
    std::vector<NamedClass> all;
    for (const char* dir :
         {"tests/fixtures/classes", "tests/fixtures/modern/classes", "tests/fixtures/attrs/classes", "examples"}) {
        std::filesystem::path p = source_path(dir);
        // A folder that is absent adds nothing instead of failing.
        if (!std::filesystem::is_directory(p)) continue;
        // Classes in subfolders (packages, modules) are named by their path
        // below the folder, without ".class".
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(p))
            if (e.path().extension() == ".class") files.push_back(e.path());
        // Directory iteration has no specified order; sorting keeps the sample order the same from
        // run to run.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            // For p/a/B.class the name is "a/B", with forward slashes on Windows too.
            std::string name = std::filesystem::relative(f, p).replace_extension().generic_string();
            all.push_back({name, read_file(f.string())});
        }
    }
    for (NamedClass& c : hand_built_classes()) all.push_back({"hand_" + c.name, std::move(c.bytes)});
    return all;
}

bool holds_text(const std::vector<uint8_t>& bytes, const std::string& text) {
    // An empty text counts as found unless bytes is empty as well, because search then returns
    // begin, which equals end.
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}
