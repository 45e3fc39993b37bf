// The code changes of two jars, class by class: a stand-in for the
// comparison's driver, for measuring compare_class_code (bench/README.md,
// "Code changes"). Pairs the class entries of the two archives by entry
// name and prints, per class whose code differs, the lines removed and
// added; with --hunks also the hunks; at the end the total.
//
//   compare_code [--no-debug] [--hunks] OLD.jar NEW.jar
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "classfile/block.h"
#include "classfile/parser.h"
#include "compare/code.h"
#include "containers/zip.h"

namespace {

// Reads two archives into memory, matches their classes by entry name and counts the changed lines
// that compare_class_code reports for each pair. open_archive fills an Archive, classes_of indexes
// its class entries, and main parses one pair at a time with parse_entry, compares it and releases
// both models before the next. The index points into the archive's directory and the zip source
// points at its bytes, so both archives must stay in place until the loop ends.
struct Archive {
    std::vector<uint8_t> bytes;
    ZipSource source{};
    ZipDirectory directory;
};

bool read_at(void* context, uint64_t offset, void* out, size_t n) {
    const std::vector<uint8_t>& bytes = *static_cast<const std::vector<uint8_t>*>(context);
    // The first test keeps the subtraction in the second from wrapping, and subtracting avoids an
    // overflow of offset + n. With 100 bytes, a read of 20 at offset 90 fails because 20 > 10, and
    // nothing is copied.
    if (offset > bytes.size() || n > bytes.size() - offset) return false;
    std::memcpy(out, bytes.data() + offset, n);
    return true;
}

bool open_archive(const char* path, Archive& a) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    char chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) a.bytes.insert(a.bytes.end(), chunk, chunk + n);
    std::fclose(f);
    // Set once the whole file is loaded, since the size is taken now. The context is the address
    // of the vector itself, so moving the Archive afterwards would leave it pointing at the old
    // place.
    a.source = ZipSource{read_at, &a.bytes, a.bytes.size()};
    return zip_read_directory(a.source, a.directory);
}

std::map<std::string, const ZipEntry*> classes_of(const Archive& a) {
    std::map<std::string, const ZipEntry*> out;
    for (const ZipEntry& e : a.directory.entries) {
        std::string name(zip_entry_name(a.directory, e));
        // A name must be longer than the suffix, so a bare ".class" is left out. If a name occurs
        // twice, the later entry wins.
        if (name.size() > 6 && name.compare(name.size() - 6, 6, ".class") == 0) out[name] = &e;
    }
    return out;
}

ClassModel* parse_entry(const Archive& a, const ZipEntry& e, std::vector<uint8_t>& scratch) {
    int32_t size = 0;
    ZipRefusal refusal;
    uint8_t* bytes = zip_read_entry(a.source, a.directory, e, scratch, &size, &refusal);
    if (bytes == nullptr) return nullptr;
    ClassModel* model = parse_class(bytes, size, PoolKinds::Extended);
    // The entry's bytes are released whether or not parsing succeeded. The model, when there is
    // one, is the caller's to release.
    release_block(bytes);
    return model;
}

}  // namespace

int main(int argc, char** argv) {
    CodeOptions options;
    bool hunks = false;
    int k = 1;
    for (; k < argc && argv[k][0] == '-'; ++k) {
        if (std::strcmp(argv[k], "--no-debug") == 0)
            options.debug = false;
        else if (std::strcmp(argv[k], "--hunks") == 0)
            hunks = true;
        else
            return 2;
    }
    if (argc - k != 2) {
        std::fprintf(stderr, "usage: compare_code [--no-debug] [--hunks] OLD.jar NEW.jar\n");
        return 2;
    }
    Archive before, after;
    if (!open_archive(argv[k], before) || !open_archive(argv[k + 1], after)) {
        std::fprintf(stderr, "compare_code: cannot read the archives\n");
        return 1;
    }
    auto old_classes = classes_of(before);
    auto new_classes = classes_of(after);
    std::vector<uint8_t> scratch;
    uint64_t total = 0;
    // Classes found in only one archive are passed over and add nothing to the total. The map
    // keeps the output sorted by name.
    for (const auto& [name, entry] : new_classes) {
        auto hit = old_classes.find(name);
        if (hit == old_classes.end()) continue;
        ClassModel* old_model = parse_entry(before, *hit->second, scratch);
        ClassModel* new_model = parse_entry(after, *entry, scratch);
        if (old_model != nullptr && new_model != nullptr) {
            std::vector<Change> changes;
            compare_class_code(*old_model, *new_model, options, changes);
            // Counts removed and added lines, leaving out hunk headers and context: a header, "
            // a", "-b" and "+c" make 2, so a line that was altered counts twice.
            uint64_t lines = 0;
            for (const Change& c : changes)
                for (const std::string& line : c.hunks)
                    if (line.compare(0, 2, "@@") != 0 && (line[0] == '+' || line[0] == '-')) ++lines;
            if (lines > 0) std::printf("%8llu %s\n", static_cast<unsigned long long>(lines), name.c_str());
            if (hunks)
                for (const Change& c : changes) {
                    std::printf("%s %s\n", c.kind.c_str(), c.member.c_str());
                    for (const std::string& line : c.hunks) std::printf("%s\n", line.c_str());
                }
            total += lines;
        }
        // Checked one by one, because one side may have parsed while the other did not.
        if (old_model != nullptr) release_class(old_model);
        if (new_model != nullptr) release_class(new_model);
    }
    std::printf("%8llu total\n", static_cast<unsigned long long>(total));
    return 0;
}
