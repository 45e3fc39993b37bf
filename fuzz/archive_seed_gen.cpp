// Writes small archives as seeds for the archive fuzzer:
// archive_seed_gen <directory>. Each holds a few hand-assembled classes of
// tests/hostile_classes.h and a text entry, in every form the reader knows:
// deflated, stored, with data descriptors, zip64, behind a .jmod's header;
// small runtime images of the same classes, stored and with each kind of
// compression layer, in both byte orders; and the hostile shapes: entries on
// one local header and past the directory, a directory claimed far larger
// than the file, a class whose listing is thousands of times its size.
#include <cstdio>
#include <string>
#include <vector>

#include "class_builder.h"
#include "hostile_classes.h"
#include "jimage_writer.h"
#include "zip_writer.h"

namespace {

bool write_seed(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    bool written = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f != nullptr && std::fclose(f) != 0) written = false;
    if (!written) std::fprintf(stderr, "archive_seed_gen: cannot write %s\n", path.c_str());
    return written;
}

// The shapes that once cost quadratic time or unbounded memory.
bool write_hostile_seeds(const std::string& directory, const std::vector<NamedClass>& classes) {
    using namespace zipfield;
    const std::vector<uint8_t>& a = classes.front().bytes;
    std::vector<ZipItem> items;
    for (int i = 0; i < 24; ++i) items.push_back({"s/" + std::to_string(i) + ".class", a});
    BuiltZip shared = build_zip(items);
    BuiltZip clamped = shared;
    for (int i = 1; i < 24; ++i) {
        set_le(shared.bytes, shared.central[i] + kCentralOffset, shared.local[0], 4);
        set_le(clamped.bytes, clamped.central[i] + kCentralOffset, i % 2 ? 0x7FFFFFF0 : clamped.central[0] + 1, 4);
    }
    BuiltZip claimed = build_zip({{"A.class", a}});
    set_le(claimed.bytes, claimed.end + kEndSize, 0x40000000, 4);
    // One text of 1,000 bytes named by 1,000 String constants: a listing of
    // a megabyte from a class of 4 KB, which deflates to a few hundred bytes.
    ClassBuilder bomb;
    bomb.this_class = bomb.class_named("Bomb");
    uint16_t text = bomb.utf8(std::string(1000, 'x'));
    for (int i = 0; i < 1000; ++i) bomb.string(text);
    std::vector<ZipItem> bombs;
    for (int i = 0; i < 4; ++i) bombs.push_back({"b/" + std::to_string(i) + ".class", bomb.build()});
    return write_seed(directory + "/hostile_shared.zip", shared.bytes) &&
           write_seed(directory + "/hostile_clamped.zip", clamped.bytes) &&
           write_seed(directory + "/hostile_claimed.zip", claimed.bytes) &&
           write_seed(directory + "/hostile_bomb.jar", build_zip(bombs).bytes);
}

// A runtime image of a few classes: stored, zipped, and zipped with a
// string-sharing layer under it (a class without shared texts is its own
// string-sharing form).
std::vector<uint8_t> image_seed(const std::vector<NamedClass>& classes, size_t first, bool big) {
    ImageBuilder b;
    b.big = big;
    for (size_t k = first; k < classes.size() && k < first + 3; ++k) {
        const std::vector<uint8_t>& bytes = classes[k].bytes;
        switch (k % 3) {
            case 0: b.add("m", "p", classes[k].name, "class", bytes); break;
            case 1: b.add_compressed("m", "p", classes[k].name, b.layer("zip", bytes.size(), zlib_stream(bytes)), bytes.size()); break;
            default: {
                std::vector<uint8_t> shared = b.layer("compact-cp", bytes.size(), bytes);
                b.add_compressed("m", "p", classes[k].name, b.layer("zip", shared.size(), zlib_stream(shared)), bytes.size());
            }
        }
    }
    b.add("m", "", "module-info", "txt", {'x'});
    return b.build().bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: archive_seed_gen <directory>\n");
        return 2;
    }
    std::vector<NamedClass> classes = hand_built_classes();
    struct Form {
        const char* name;
        bool deflated, descriptor;
        ZipLayout layout;
    };
    const Form forms[] = {{"deflated", true, false, {}},
                          {"stored", false, false, {}},
                          {"descriptor", true, true, {}},
                          {"zip64", true, false, {true, ""}},
                          {"zip64_descriptor", false, true, {true, ""}},
                          {"jmod", true, false, {false, std::string("JM\1\0", 4)}}};
    for (size_t first = 0; first < classes.size(); first += 3) {
        for (const Form& form : forms) {
            std::vector<ZipItem> items;
            for (size_t k = first; k < classes.size() && k < first + 3; ++k)
                items.push_back({"p/" + classes[k].name + ".class", classes[k].bytes, form.deflated, form.descriptor});
            items.push_back({"META-INF/MANIFEST.MF", {'M', '\n'}, form.deflated, form.descriptor});
            std::vector<uint8_t> bytes = build_zip(items, form.layout).bytes;
            if (bytes.size() > 16384) continue;
            std::string path = std::string(argv[1]) + "/" + form.name + "_" + std::to_string(first) + ".zip";
            if (!write_seed(path, bytes)) return 1;
        }
        for (bool big : {false, true}) {
            std::vector<uint8_t> bytes = image_seed(classes, first, big);
            if (bytes.size() > 16384) continue;
            std::string path = std::string(argv[1]) + "/image_" + (big ? "big_" : "little_") + std::to_string(first);
            if (!write_seed(path, bytes)) return 1;
        }
    }
    return write_hostile_seeds(argv[1], classes) ? 0 : 1;
}
