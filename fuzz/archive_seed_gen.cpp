// Writes small archives as seeds for the archive fuzzer:
// archive_seed_gen <directory>. Each holds a few hand-assembled classes of
// tests/hostile_classes.h and a text entry, in every form the reader knows:
// deflated, stored, with data descriptors, zip64, behind a .jmod's header;
// and small runtime images of the same classes, stored and with each kind of
// compression layer, in both byte orders.
#include <cstdio>
#include <string>
#include <vector>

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
    return 0;
}
