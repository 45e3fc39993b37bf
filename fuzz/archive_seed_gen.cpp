// Writes small archives as seeds for the archive fuzzer:
// archive_seed_gen <directory>. Each holds a few hand-assembled classes of
// tests/hostile_classes.h and a text entry, in every form the reader knows:
// deflated, stored, with data descriptors, zip64, behind a .jmod's header;
// small runtime images of the same classes, stored and with each kind of
// compression layer, in both byte orders; and the hostile shapes: entries on
// one local header and past the directory, a directory claimed far larger
// than the file, a class whose listing is thousands of times its size; images
// whose layers declare more than their location, stacked so, whose shared
// texts would undo to megabytes, whose locations claim a blob larger than a
// class or share one, whose names repeat one long text; archives inside
// archives (write_nested_seeds).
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

// Archives inside archives: a jar in a jar, stored and deflated, a .jmod
// in a jar, a chain deeper than the limit, a small nested bomb (archives of
// zeros that deflate a thousandfold), and the shape of a zip quine: a jar
// whose entry holds its own bytes up to that entry.
bool write_nested_seeds(const std::string& directory, const std::vector<NamedClass>& classes) {
    const std::vector<uint8_t>& a = classes.front().bytes;
    std::vector<uint8_t> inner = build_zip({{"p/A.class", a}, {"x.txt", {'x'}}}).bytes;
    ZipLayout jmod;
    jmod.prefix = std::string("JM\1\0", 4);
    std::vector<uint8_t> in_jmod = build_zip({{"classes/p/A.class", a}}, jmod).bytes;
    std::vector<uint8_t> two =
        build_zip({{"lib/in.jar", inner, false}, {"lib/d.jar", inner, true}, {"m.jmod", in_jmod, true}, {"A.class", a}})
            .bytes;
    std::vector<uint8_t> chain = inner;
    for (int level = 0; level < 10; ++level) chain = build_zip({{"A.class", a}, {"in.jar", chain}}).bytes;
    std::vector<uint8_t> zeros = build_zip({{"pad", std::vector<uint8_t>(1 << 20, 0), false}, {"A.class", a}}).bytes;
    std::vector<ZipItem> copies;
    for (int i = 0; i < 20; ++i) {
        std::string name = std::to_string(i);
        name.insert(name.begin(), 'z');
        name += ".jar";
        copies.push_back({name, zeros});
    }
    std::vector<uint8_t> bomb = build_zip({{"bomb.jar", build_zip(copies).bytes}}).bytes;
    std::vector<uint8_t> head = build_zip({{"A.class", a}}).bytes;
    std::vector<uint8_t> quine = build_zip({{"A.class", a}, {"self.zip", head}}).bytes;
    return write_seed(directory + "/nested_two.jar", two) && write_seed(directory + "/nested_chain.jar", chain) &&
           write_seed(directory + "/nested_bomb.jar", bomb) && write_seed(directory + "/nested_quine.zip", quine);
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
            case 1:
                b.add_compressed("m", "p", classes[k].name, b.layer("zip", bytes.size(), zlib_stream(bytes)),
                                 bytes.size());
                break;
            default: {
                std::vector<uint8_t> shared = b.layer("compact-cp", bytes.size(), bytes);
                b.add_compressed("m", "p", classes[k].name, b.layer("zip", shared.size(), zlib_stream(shared)),
                                 bytes.size());
            }
        }
    }
    b.add("m", "", "module-info", "txt", {'x'});
    return b.build().bytes;
}

// Runtime images that lie about sizes, each beside a sound class, all small
// enough for the fuzzer's inputs.
bool write_hostile_image_seeds(const std::string& directory, const std::vector<NamedClass>& classes) {
    const std::vector<uint8_t>& a = classes.front().bytes;
    const std::vector<uint8_t> zeros = zlib_stream(std::vector<uint8_t>(4 << 20, 0));
    struct Shape {
        const char* name;
        void (*add)(ImageBuilder& b, const std::vector<uint8_t>& zeros, const std::vector<uint8_t>& sound);
    };
    const Shape shapes[] = {
        // A zip layer of 4 MiB of zeros in a location of 1,000 bytes.
        {"layer",
         [](ImageBuilder& b, const std::vector<uint8_t>& z, const std::vector<uint8_t>&) {
             b.add_compressed("m", "p", "Layer", b.layer("zip", 4 << 20, z), 1000);
         }},
        // The same layer under one that tells the truth about it.
        {"stacked",
         [](ImageBuilder& b, const std::vector<uint8_t>& z, const std::vector<uint8_t>&) {
             std::vector<uint8_t> inner = b.layer("zip", 4 << 20, z);
             b.add_compressed("m", "p", "Stacked", b.layer("zip", inner.size(), zlib_stream(inner)), 1000);
         }},
        // 3,000 shared texts that all name one text of 4 KiB, declared as
        // large as a header can say.
        {"shared_bomb",
         [](ImageBuilder& b, const std::vector<uint8_t>&, const std::vector<uint8_t>&) {
             std::vector<uint8_t> shared = {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 52, 3000 >> 8, 3000 & 0xFF};
             uint32_t text = b.text(std::string(4096, 't'));
             for (int i = 1; i < 3000; ++i) append_shared_string(shared, text);
             b.add_compressed("m", "p", "Shared", b.layer("compact-cp", INT32_MAX, shared), 16 << 20);
         }},
        // A location claiming a gigabyte of stored bytes, and three that
        // share the bytes of one zipped class (each listed).
        {"blob",
         [](ImageBuilder& b, const std::vector<uint8_t>& z, const std::vector<uint8_t>& sound) {
             b.add_compressed("m", "p", "Blob", b.layer("zip", 4 << 20, z), 1000);
             b.resources.back().compressed = uint64_t{1} << 30;
             uint64_t at = 0;
             for (const ImageBuilder::Resource& r : b.resources) at += r.stored.size();
             std::vector<uint8_t> one = b.layer("zip", sound.size(), zlib_stream(sound));
             b.add_compressed("m", "q", "First", one, sound.size());
             for (const char* name : {"Second", "Third"}) {
                 b.add_compressed("m", "q", name, {}, sound.size());
                 b.resources.back().compressed = one.size();
                 b.resources.back().offset = at;
             }
         }},
        // Names that repeat one text of 2 KiB three times each.
        {"names",
         [](ImageBuilder& b, const std::vector<uint8_t>&, const std::vector<uint8_t>&) {
             std::string text(2048, 'n');
             for (int i = 0; i < 600; ++i) b.add(text, text, text, "class", {});
         }},
    };
    for (bool big : {false, true}) {
        for (const Shape& shape : shapes) {
            ImageBuilder b;
            b.big = big;
            b.add("m", "a", classes.front().name, "class", a);
            shape.add(b, zeros, a);
            std::vector<uint8_t> bytes = b.build().bytes;
            if (bytes.size() > 16384) {
                std::fprintf(stderr, "archive_seed_gen: the %s image takes %zu bytes\n", shape.name, bytes.size());
                return false;
            }
            std::string path = directory + "/hostile_image_" + shape.name + (big ? "_big" : "_little");
            if (!write_seed(path, bytes)) return false;
        }
    }
    return true;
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
    return write_hostile_seeds(argv[1], classes) && write_hostile_image_seeds(argv[1], classes) &&
                   write_nested_seeds(argv[1], classes)
               ? 0
               : 1;
}
