// Writes small archives as seeds for the archive fuzzer:
// archive_seed_gen <directory>. Each holds a few hand-assembled classes of
// tests/hostile_classes.h and a text entry, in every form the reader knows:
// deflated, stored, with data descriptors, zip64, behind a .jmod's header.
#include <cstdio>
#include <string>
#include <vector>

#include "hostile_classes.h"
#include "zip_writer.h"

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
            FILE* f = std::fopen(path.c_str(), "wb");
            if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
                std::fprintf(stderr, "archive_seed_gen: cannot write %s\n", path.c_str());
                return 1;
            }
            std::fclose(f);
        }
    }
    return 0;
}
