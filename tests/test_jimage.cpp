// The runtime-image reader (containers/jimage.h): images made by hand with
// tests/jimage_writer.h, in both byte orders and with both kinds of
// compression, hostile ones refused whole or entry by entry; images made by
// jlink here, every class checked against what `jimage extract` gives; the
// JDK 25 image against `jimage list`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "classfile/block.h"
#include "containers/jimage.h"
#include "jimage_writer.h"
#include "test_support.h"

namespace {

bool read_memory(void* context, uint64_t offset, void* bytes, size_t n) {
    const auto* data = static_cast<const std::vector<uint8_t>*>(context);
    if (offset > data->size() || n > data->size() - offset) return false;
    std::memcpy(bytes, data->data() + offset, n);
    return true;
}

struct ReadEntry {
    std::string name;
    std::vector<uint8_t> bytes;
    ImageRefusal refusal = ImageRefusal::None;
};

// Reads the index and every class resource; false when the index is refused.
bool read_image(const ZipSource& source, std::vector<ReadEntry>& out) {
    ImageIndex index;
    out.clear();
    if (!jimage_read_index(source, index)) {
        EXPECT_TRUE(index.entries.empty());
        return false;
    }
    std::vector<uint8_t> scratch;
    for (const ImageEntry& e : index.entries) {
        ReadEntry r;
        r.name = std::string(jimage_entry_name(index, e));
        int32_t size = 0;
        uint8_t* bytes = jimage_read_entry(source, index, e, scratch, &size, &r.refusal);
        if (bytes != nullptr) {
            EXPECT_EQ(r.refusal, ImageRefusal::None);
            r.bytes.assign(bytes, bytes + size);
            release_block(bytes);
        }
        out.push_back(std::move(r));
    }
    return true;
}

bool read_image(const std::vector<uint8_t>& bytes, std::vector<ReadEntry>& out) {
    ZipSource source{read_memory, const_cast<std::vector<uint8_t>*>(&bytes), bytes.size()};
    return read_image(source, out);
}

std::vector<uint8_t> bytes_of(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

void utf8(std::vector<uint8_t>& out, std::string_view text) {
    out.push_back(1);
    out.push_back(static_cast<uint8_t>(text.size() >> 8));
    out.push_back(static_cast<uint8_t>(text.size()));
    append(out, bytes_of(text));
}

// A class with texts of every shape the string-sharing kind treats, and the
// same class as that kind writes it, assembled by hand from the format: #1 a
// shared text, #3 a descriptor split into packages and simple names (one in
// no package), #4 a Long over two slots, #6 a text left in place, #7 a
// shared text again.
struct SharedPair {
    std::vector<uint8_t> plain, shared;
};
SharedPair shared_pair(ImageBuilder& image) {
    const std::vector<uint8_t> start = {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 52, 0, 8};
    const std::vector<uint8_t> klass = {7, 0, 1}, longs = {5, 1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> rest = {0, 0x21, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    SharedPair p;
    p.plain = start;
    utf8(p.plain, "p/Demo");
    append(p.plain, klass);
    utf8(p.plain, "(Ljava/lang/String;ILTop;)Ljava/util/List;");
    append(p.plain, longs);
    utf8(p.plain, "kept");
    utf8(p.plain, "p/Demo");
    append(p.plain, rest);

    p.shared = start;
    p.shared.push_back(23);
    append(p.shared, shared_number(image.text("p/Demo")));
    append(p.shared, klass);
    p.shared.push_back(25);
    append(p.shared, shared_number(image.text("(L;IL;)L;")));
    std::vector<uint8_t> flow;
    for (std::string_view part : {"java/lang", "String", "", "Top", "java/util", "List"})
        append(flow, shared_number(image.text(part)));
    append(p.shared, shared_number(static_cast<uint32_t>(flow.size())));
    append(p.shared, flow);
    append(p.shared, longs);
    utf8(p.shared, "kept");
    p.shared.push_back(23);
    append(p.shared, shared_number(image.text("p/Demo")));
    append(p.shared, rest);
    return p;
}

// A hand-made image of a few resources in each form, in the given byte
// order; the expected entries are the class resources in name order.
struct Sample {
    ImageBuilder builder;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> classes;  // what must be read, in order
};
Sample sample_image(bool big) {
    Sample s;
    ImageBuilder& b = s.builder;
    b.big = big;
    std::vector<uint8_t> one = bytes_of("\xCA\xFE\xBA\xBE one");
    std::vector<uint8_t> two = bytes_of("\xCA\xFE\xBA\xBE two, a little longer");
    b.add("m.two", "q", "Zed", "class", two);
    b.add("m.one", "p/r", "A$B", "class", one);
    b.add("m.one", "", "module-info", "class", one);
    b.add("m.one", "META-INF/services", "x.Provider", "", bytes_of("not a class"));
    b.add("m.one", "p", "notes", "txt", bytes_of("not a class"));
    b.add("m.one", "p", "Near", "classes", bytes_of("not a class either"));
    b.add("", "", "Loose", "class", two);  // no module: named without one
    SharedPair pair = shared_pair(b);
    b.add_compressed("m.one", "p", "Shared", b.layer("compact-cp", pair.plain.size(), pair.shared), pair.plain.size());
    b.add_compressed("m.one", "p", "Zipped", b.layer("zip", two.size(), zlib_stream(two)), two.size());
    // Stacked as jlink stacks them: the shared form, then zipped.
    std::vector<uint8_t> inner = b.layer("compact-cp", pair.plain.size(), pair.shared);
    b.add_compressed("m.one", "p", "Both", b.layer("zip", inner.size(), zlib_stream(inner)), pair.plain.size());
    b.empty_slots = 3;
    s.classes = {{"Loose.class", two},
                 {"m.one/module-info.class", one},
                 {"m.one/p/Both.class", pair.plain},
                 {"m.one/p/Shared.class", pair.plain},
                 {"m.one/p/Zipped.class", two},
                 {"m.one/p/r/A$B.class", one},
                 {"m.two/q/Zed.class", two}};
    return s;
}

}  // namespace

TEST(Jimage, SignatureInEitherByteOrder) {
    struct Case {
        std::vector<uint8_t> first;
        bool image;
    } cases[] = {
        {{0xDA, 0xDA, 0xFE, 0xCA, 0, 0}, true},  // written on a little-endian machine
        {{0xCA, 0xFE, 0xDA, 0xDA}, true},        // on a big-endian one
        {{0xCA, 0xFE, 0xBA, 0xBE}, false},       // a class file
        {{0xFA, 0xFA, 0xFE, 0xCA}, false},       // a compression layer's magic
        {{'P', 'K', 3, 4}, false},
        {{0xDA, 0xDA, 0xFE}, false},  // too short to tell
    };
    for (const Case& c : cases) EXPECT_EQ(jimage_signature(c.first.data(), c.first.size()), c.image);
}

// Every class resource in name order, its bytes as they were put in, every
// compression form undone; other resources and empty slots left out.
TEST(Jimage, HandMadeImagesInBothByteOrders) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        Sample s = sample_image(big);
        std::vector<uint8_t> bytes = s.builder.build().bytes;
        EXPECT_EQ(bytes[0], big ? 0xCA : 0xDA);
        std::vector<ReadEntry> got;
        ASSERT_TRUE(read_image(bytes, got));
        ASSERT_EQ(got.size(), s.classes.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, s.classes[i].first);
            EXPECT_EQ(got[i].refusal, ImageRefusal::None) << got[i].name;
            EXPECT_EQ(got[i].bytes, s.classes[i].second) << got[i].name;
        }
    }
}

// An index that cannot be read refuses the whole image, whatever the field.
TEST(Jimage, LyingIndexRefusesTheWholeImage) {
    Sample s = sample_image(false);
    const BuiltImage good = s.builder.build();
    const ImageBuilder& b = s.builder;
    using namespace imagefield;
    size_t first_location = good.locations_at + good.location[0];
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"another magic", [](auto& x) { x[0] = 0xDB; }},
        {"version 2.0", [&](auto& x) { b.set4(x, kVersion, 2u << 16); }},
        {"version 1.1", [&](auto& x) { b.set4(x, kVersion, 1u << 16 | 1); }},
        {"cut inside the header", [](auto& x) { x.resize(20); }},
        {"cut inside the strings", [&](auto& x) { x.resize(good.index_size - 1); }},
        {"table length past the end", [&](auto& x) { b.set4(x, kTableLength, 0x40000000); }},
        {"table length of all ones", [&](auto& x) { b.set4(x, kTableLength, 0xFFFFFFFF); }},
        {"locations past the end", [&](auto& x) { b.set4(x, kLocationsSize, 0xFFFFFFF0); }},
        {"strings past the end", [&](auto& x) { b.set4(x, kStringsSize, static_cast<uint32_t>(x.size())); }},
        {"an offset past the locations", [&](auto& x) { b.set4(x, good.offsets_at, 0x7FFFFFFF); }},
        {"an offset just past the locations",
         [&](auto& x) { b.set4(x, good.offsets_at, static_cast<uint32_t>(good.strings_at - good.locations_at)); }},
        {"an attribute kind that does not exist", [&](auto& x) { x[first_location] = 9 << 3; }},
        {"one attribute kind twice", [&](auto& x) { x[first_location + 2] = x[first_location]; }},
        {"an attribute value past the locations",
         [&](auto& x) {
             b.set4(x, good.offsets_at, static_cast<uint32_t>(good.strings_at - good.locations_at - 1));
             x[good.strings_at - 1] = 1 << 3 | 7;
         }},
        {"names past the strings", [&](auto& x) { b.set4(x, kStringsSize, 1); }},
        {"an unterminated last string", [&](auto& x) { x[good.index_size - 1] = 'x'; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good.bytes;
        c.damage(bytes);
        std::vector<ReadEntry> got;
        EXPECT_FALSE(read_image(bytes, got));
    }
}

// A resource that cannot be had is refused alone, with its reason; the
// other resources of the image are read as they were put in.
TEST(Jimage, LyingResourcesAreRefusedOneByOne) {
    struct Case {
        const char* what;
        ImageRefusal refusal;
        // Adds the one resource "m/p/Bad.class" to the builder, or damages
        // the built image (`bad` is its index in the build).
        std::function<void(ImageBuilder&)> add;
        std::function<void(const ImageBuilder&, BuiltImage&, size_t bad)> damage;
    };
    const std::vector<uint8_t> body = bytes_of("\xCA\xFE\xBA\xBE the class bytes");
    const size_t n = body.size();
    auto stored = [&](ImageBuilder& b) { b.add("m", "p", "Bad", "class", body); };
    auto zipped = [&](ImageBuilder& b) { b.add_compressed("m", "p", "Bad", b.layer("zip", n, zlib_stream(body)), n); };
    // The bad resource stored, with its location's numbers as given.
    auto lying = [&](uint64_t offset, uint64_t size) {
        return [=, &body](ImageBuilder& b) {
            b.add("m", "p", "Bad", "class", body);
            b.resources.back().offset = offset;
            b.resources.back().size = size;
        };
    };
    auto none = [](const ImageBuilder&, BuiltImage&, size_t) {};
    // The bad resource in the string-sharing kind: a class start with
    // `count` constants, then what `pool` appends; declared to undo to 64 bytes.
    using Pool = std::function<void(ImageBuilder&, std::vector<uint8_t>&)>;
    auto shared_bad = [](uint8_t count, Pool pool) {
        return [=](ImageBuilder& b) {
            std::vector<uint8_t> shared = {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 52, 0, count};
            pool(b, shared);
            b.add_compressed("m", "p", "Bad", b.layer("compact-cp", 64, shared), 64);
        };
    };
    std::vector<uint8_t> bomb(8 << 20, 0);
    const std::vector<uint8_t> bomb_stream = zlib_stream(bomb);
    bomb = {};
    // A resource whose location declares `size` bytes behind the layers `stored`.
    auto layered = [](std::function<std::vector<uint8_t>(ImageBuilder&)> stored, uint64_t size) {
        return [=](ImageBuilder& b) { b.add_compressed("m", "p", "Bad", stored(b), size); };
    };
    // A string-sharing layer of `count` - 1 constants that all name one text
    // of 65,535 bytes: a few bytes each that would undo to 64 KiB each.
    auto shared_bomb = [](uint16_t count, uint64_t declared) {
        return [=](ImageBuilder& b) {
            std::vector<uint8_t> shared = {
                0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 52, static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
            std::vector<uint8_t> name = shared_number(b.text(std::string(0xFFFF, 't')));
            for (uint16_t i = 1; i < count; ++i) {
                shared.push_back(23);
                append(shared, name);
            }
            b.add_compressed("m", "p", "Bad", b.layer("compact-cp", declared, shared), declared);
        };
    };
    Case cases[] = {
        {"its offset past the end", ImageRefusal::Outside, lying(uint64_t{1} << 40, n), none},
        {"its offset of all ones", ImageRefusal::Outside, lying(UINT64_MAX - 1, n), none},
        {"its bytes cut short", ImageRefusal::Outside, stored,
         [&](const ImageBuilder&, BuiltImage& x, size_t) { x.bytes.pop_back(); }},
        {"its size past the end", ImageRefusal::Outside, lying(ImageBuilder::kPlaced, n + 1), none},
        {"a size over 2^31 - 1", ImageRefusal::TooLarge, lying(ImageBuilder::kPlaced, uint64_t{1} << 40), none},
        {"an unknown kind of compression", ImageRefusal::Method,
         [&](ImageBuilder& b) { b.add_compressed("m", "p", "Bad", b.layer("lzma", n, body), n); }, none},
        {"a kind named past the strings", ImageRefusal::Header, zipped,
         [&](const ImageBuilder& b, BuiltImage& x, size_t bad) { b.set4(x.bytes, x.data[bad] + 20, 0x7FFFFFFF); }},
        {"a layer header whose compressed size lies", ImageRefusal::Header, zipped,
         [&](const ImageBuilder& b, BuiltImage& x, size_t bad) { b.set4(x.bytes, x.data[bad] + (b.big ? 8 : 4), 3); }},
        {"a stream that inflates to less", ImageRefusal::Data,
         [&](ImageBuilder& b) { b.add_compressed("m", "p", "Bad", b.layer("zip", n + 1, zlib_stream(body)), n + 1); },
         none},
        {"a stream that inflates to more", ImageRefusal::Data,
         [&](ImageBuilder& b) { b.add_compressed("m", "p", "Bad", b.layer("zip", n - 1, zlib_stream(body)), n - 1); },
         none},
        {"a malformed stream", ImageRefusal::Data,
         [&](ImageBuilder& b) { b.add_compressed("m", "p", "Bad", b.layer("zip", n, body), n); }, none},
        {"a bomb: 8 MiB declared as 100 bytes", ImageRefusal::Data,
         [&](ImageBuilder& b) { b.add_compressed("m", "p", "Bad", b.layer("zip", 100, bomb_stream), 100); }, none},
        {"a size no stream of its length reaches", ImageRefusal::TooLarge,
         [&](ImageBuilder& b) {
             b.add_compressed("m", "p", "Bad", b.layer("zip", 1 << 30, zlib_stream(body)), 1 << 30);
         },
         none},
        {"a layer size over 2^31 - 1", ImageRefusal::TooLarge,
         [&](ImageBuilder& b) {
             b.add_compressed("m", "p", "Bad", b.layer("zip", uint64_t{1} << 33, zlib_stream(body)), n);
         },
         none},
        {"a location size other than the layers'", ImageRefusal::Data,
         [&](ImageBuilder& b) { b.add_compressed("m", "p", "Bad", b.layer("zip", n, zlib_stream(body)), n + 5); },
         none},
        {"layers stacked nine deep", ImageRefusal::Header,
         [&](ImageBuilder& b) {
             std::vector<uint8_t> bytes = body;
             for (int i = 0; i < 9; ++i) bytes = b.layer("zip", bytes.size(), zlib_stream(bytes));
             b.add_compressed("m", "p", "Bad", bytes, n);
         },
         none},
        // Each layer is held to its location's sizes before anything is
        // allocated for it, however its header and its stream lie.
        {"a layer that declares more than its location", ImageRefusal::TooLarge,
         layered([&](ImageBuilder& b) { return b.layer("zip", 8 << 20, bomb_stream); }, 1000), none},
        {"a layer that declares 2^31 - 1 bytes of a location's 1,000", ImageRefusal::TooLarge,
         layered([&](ImageBuilder& b) { return b.layer("zip", INT32_MAX, bomb_stream); }, 1000), none},
        {"stacked layers, the inner one larger than the location", ImageRefusal::TooLarge,
         layered(
             [&](ImageBuilder& b) {
                 std::vector<uint8_t> inner = b.layer("zip", 8 << 20, bomb_stream);
                 return b.layer("zip", inner.size(), zlib_stream(inner));
             },
             1000),
         none},
        {"a location that declares more than 16 MiB", ImageRefusal::TooLarge,
         [&](ImageBuilder& b) {
             b.add_compressed("m", "p", "Bad", b.layer("zip", n, zlib_stream(body)), (16 << 20) + 1);
         },
         none},
        // Refused on what it declares, before its bytes (which are not
        // there) are looked for.
        {"stored bytes of more than 16 MiB", ImageRefusal::TooLarge,
         [&](ImageBuilder& b) {
             b.add_compressed("m", "p", "Bad", b.layer("zip", n, zlib_stream(body)), n);
             b.resources.back().compressed = (16 << 20) + 1;
         },
         none},
        {"a string-sharing bomb: 65,534 constants naming one 64 KiB text", ImageRefusal::Data,
         shared_bomb(65535, 1 << 20), none},
        {"the same bomb declaring 2^31 - 1 bytes", ImageRefusal::TooLarge,
         [&](ImageBuilder& b) {
             shared_bomb(65535, 1 << 20)(b);
             b.resources.back().stored =
                 b.layer("compact-cp", INT32_MAX,
                         std::vector<uint8_t>(b.resources.back().stored.begin() + 29, b.resources.back().stored.end()));
             b.resources.back().compressed = b.resources.back().stored.size();
         },
         none},
        {"a shared text past the strings", ImageRefusal::Data,
         shared_bad(2,
                    [](ImageBuilder&, std::vector<uint8_t>& x) {
                        x.push_back(23);
                        append(x, shared_number(0x10000000));
                    }),
         none},
        {"a constant kind that does not exist", ImageRefusal::Data,
         shared_bad(2,
                    [](ImageBuilder&, std::vector<uint8_t>& x) {
                        append(x, {14, 0, 0});
                    }),
         none},
        {"a descriptor whose pairs run out", ImageRefusal::Data,
         shared_bad(2,
                    [](ImageBuilder& b, std::vector<uint8_t>& x) {
                        x.push_back(25);
                        append(x, shared_number(b.text("(L;L;)V")));
                        std::vector<uint8_t> flow = shared_number(b.text("java/lang"));
                        append(flow, shared_number(b.text("String")));
                        append(x, shared_number(static_cast<uint32_t>(flow.size())));
                        append(x, flow);
                    }),
         none},
        {"a descriptor flow longer than the resource", ImageRefusal::Data,
         shared_bad(2,
                    [](ImageBuilder& b, std::vector<uint8_t>& x) {
                        x.push_back(25);
                        append(x, shared_number(b.text("(L;)V")));
                        append(x, shared_number(200));
                    }),
         none},
        {"a constant pool cut short", ImageRefusal::Data,
         shared_bad(9,
                    [](ImageBuilder&, std::vector<uint8_t>& x) {
                        append(x, {7, 0, 1});
                    }),
         none},
        {"texts that undo past the declared size", ImageRefusal::Data,
         shared_bad(3,
                    [](ImageBuilder& b, std::vector<uint8_t>& x) {
                        for (int i = 0; i < 2; ++i) {
                            x.push_back(23);
                            append(x, shared_number(b.text(std::string(40, 'a'))));
                        }
                    }),
         none},
    };
    for (bool big : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (big ? ", big-endian" : ""));
            Sample s = sample_image(big);
            c.add(s.builder);
            size_t bad = s.builder.resources.size() - 1;
            BuiltImage image = s.builder.build();
            c.damage(s.builder, image, bad);
            std::vector<ReadEntry> got;
            ASSERT_TRUE(read_image(image.bytes, got));
            ASSERT_EQ(got.size(), s.classes.size() + 1);
            size_t k = 0;
            for (const ReadEntry& e : got) {
                if (e.name == "m/p/Bad.class") {
                    EXPECT_EQ(e.refusal, c.refusal);
                    EXPECT_TRUE(e.bytes.empty());
                    continue;
                }
                ASSERT_LT(k, s.classes.size());
                EXPECT_EQ(e.name, s.classes[k].first);
                EXPECT_EQ(e.bytes, s.classes[k].second) << e.name;
                ++k;
            }
        }
    }
}

// Locations that share their bytes are each read, as sound as the bytes are;
// each is held to the cap on its own.
TEST(Jimage, LocationsSharingBytesAreEachRead) {
    for (bool big : {false, true}) {
        ImageBuilder b;
        b.big = big;
        std::vector<uint8_t> body = bytes_of("\xCA\xFE\xBA\xBE shared by three");
        std::vector<uint8_t> zipped = b.layer("zip", body.size(), zlib_stream(body));
        b.add_compressed("m", "p", "A", zipped, body.size());
        for (const char* name : {"B", "C"}) {
            b.add_compressed("m", "p", name, {}, body.size());
            b.resources.back().offset = 0;
            b.resources.back().compressed = zipped.size();
        }
        std::vector<ReadEntry> got;
        ASSERT_TRUE(read_image(b.build().bytes, got));
        ASSERT_EQ(got.size(), 3u);
        for (const ReadEntry& e : got) {
            EXPECT_EQ(e.refusal, ImageRefusal::None) << e.name;
            EXPECT_EQ(e.bytes, body) << e.name;
        }
    }
}

// Names are built from texts that locations share: their sum is held to
// the class locations really in the index (16 bytes of names for each byte
// of a class location and its slot, at least 16 MiB), not only to the
// file's size, which holes of a sparse file make as large as one likes.
TEST(Jimage, NamesBoundedByTheClassLocations) {
    struct Case {
        const char* what;
        int locations;       // each naming one text of 65,535 bytes as module, package and name
        uint64_t file_size;  // zeros after the index up to this size
        bool read;
    } cases[] = {
        {"names of 9.8 MB, under the 16 MiB that any index may name", 50, uint64_t{64} << 20, true},
        {"names of 19.7 MB from an index of 67 KB", 100, uint64_t{64} << 20, false},
        {"the same names in a file smaller than them", 100, 1 << 20, false},
    };
    const std::string text(0xFFFF, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageBuilder b;
        for (int i = 0; i < c.locations; ++i) b.add(text, text, text, "class", {});
        std::vector<uint8_t> bytes = b.build().bytes;
        if (bytes.size() < c.file_size) bytes.resize(static_cast<size_t>(c.file_size));
        std::vector<ReadEntry> got;
        EXPECT_EQ(read_image(bytes, got), c.read);
        if (c.read) {
            ASSERT_EQ(got.size(), static_cast<size_t>(c.locations));
            EXPECT_EQ(got[0].name, text + "/" + text + "/" + text + ".class");
        }
    }
}

// Listing walks the offsets and never follows the redirect table (which
// serves lookups by name): slots that point outside the table, or seeds that
// would lead from one slot to another and back, change nothing.
TEST(Jimage, RedirectTableIsNeverFollowed) {
    Sample s = sample_image(false);
    BuiltImage image = s.builder.build();
    std::vector<ReadEntry> expected;
    ASSERT_TRUE(read_image(image.bytes, expected));
    size_t table = (image.offsets_at - image.redirect_at) / 4;
    for (uint32_t fill : {0x80000000u, 0xFFFFFFFFu - 1000, 1u, 0x7FFFFFFFu}) {
        for (size_t i = 0; i < table; ++i)
            s.builder.set4(image.bytes, image.redirect_at + 4 * i, fill + static_cast<uint32_t>(i));
        std::vector<ReadEntry> got;
        ASSERT_TRUE(read_image(image.bytes, got));
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, expected[i].name);
            EXPECT_EQ(got[i].bytes, expected[i].bytes);
        }
    }
}

namespace {

namespace fs = std::filesystem;

const char* const kJdk17 = "/usr/lib/jvm/java-17-openjdk-amd64";
const char* const kJdk25 = "/usr/lib/jvm/temurin-25-jdk-amd64";
// The JDK tools as this system names its programs: a Windows build (run
// under wine here) looks for a Windows JDK's jlink.exe, never starting the
// Linux tools that stand at the same path.
#ifdef _WIN32
const char* const kToolSuffix = ".exe";
#else
const char* const kToolSuffix = "";
#endif

struct FileSource {
    std::vector<uint8_t> bytes;
    ZipSource source() { return {read_memory, &bytes, bytes.size()}; }
};

// Runs a JDK tool; its standard output, or a failure with what it said.
bool run_tool(const std::string& program, const std::vector<std::string>& args, std::string* out) {
    ChildResult r = run_child(program, args, "", 600);
    *out = r.out + r.err;
    return r.started && !r.timed_out && r.exit_code == 0;
}

}  // namespace

// Images made here by jlink (stored, string-sharing, zip), each class
// resource read by the reader and compared, name and bytes, with the files
// `jimage extract` of the same JDK writes. The images and extractions are
// made once into the build tree and kept.
TEST(Jimage, ImagesMadeByJlinkAreReadAsJimageExtractsThem) {
    std::string jlink = std::string(kJdk17) + "/bin/jlink" + kToolSuffix;
    std::string jimage = std::string(kJdk17) + "/bin/jimage" + kToolSuffix;
    if (!fs::exists(jlink) || !fs::exists(jimage)) GTEST_SKIP() << "no JDK 17 with jlink at " << kJdk17;
    fs::path made = fs::path(KREL_TEST_MADE_DIR) / "jimages";
    struct Kind {
        const char* name;
        const char* option;
    } kinds[] = {{"stored", nullptr}, {"shared", "--compress=1"}, {"zip", "--compress=2"}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        fs::path dir = made / k.name;
        fs::path image = dir / "image" / "lib" / "modules";
        fs::path extracted = dir / "extracted";
        if (!fs::exists(dir / "complete")) {
            fs::remove_all(dir);
            fs::create_directories(dir);
            std::vector<std::string> args = {"--add-modules", "java.base", "--output", (dir / "image").string()};
            if (k.option != nullptr) args.push_back(k.option);
            std::string said;
            if (!run_tool(jlink, args, &said)) GTEST_SKIP() << "jlink failed: " << said;
            ASSERT_TRUE(run_tool(jimage, {"extract", "--dir", extracted.string(), image.string()}, &said)) << said;
            std::FILE* f = std::fopen((dir / "complete").string().c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fclose(f);
        }
        std::map<std::string, fs::path> expected;
        for (const auto& item : fs::recursive_directory_iterator(extracted)) {
            if (!item.is_regular_file() || item.path().extension() != ".class") continue;
            expected.emplace(fs::relative(item.path(), extracted).generic_string(), item.path());
        }
        ASSERT_GT(expected.size(), 5000u);
        FileSource file{read_file(image.string())};
        ZipSource source = file.source();
        ImageIndex index;
        ASSERT_TRUE(jimage_read_index(source, index));
        size_t compressed = 0;
        for (const ImageEntry& e : index.entries) compressed += e.compressed != 0;
        if (k.option == nullptr)
            EXPECT_EQ(compressed, 0u);
        else
            EXPECT_EQ(compressed, index.entries.size());
        std::vector<ReadEntry> got;
        ASSERT_TRUE(read_image(source, got));
        ASSERT_EQ(got.size(), expected.size());
        auto want = expected.begin();
        size_t differing = 0;
        for (const ReadEntry& e : got) {
            EXPECT_EQ(e.name, want->first);
            EXPECT_EQ(e.refusal, ImageRefusal::None) << e.name;
            if (e.bytes != read_file(want->second.string()) && ++differing <= 5) ADD_FAILURE() << e.name << " differs";
            ++want;
        }
        EXPECT_EQ(differing, 0u);
    }
}

// The JDK 25 image of this machine: the same class names as `jimage list`
// shows, each one's bytes had.
TEST(Jimage, Jdk25ImageHasTheClassesJimageLists) {
    std::string image = std::string(kJdk25) + "/lib/modules";
    std::string jimage = std::string(kJdk25) + "/bin/jimage" + kToolSuffix;
    if (!fs::exists(image) || !fs::exists(jimage)) GTEST_SKIP() << "no JDK 25 at " << kJdk25;
    ChildResult run = run_child(jimage, {"list", image}, "", 600);
    if (!run.started) GTEST_SKIP() << "jimage does not start here: " << run.launch_error;
    ASSERT_EQ(run.exit_code, 0u) << run.err;
    const std::string& listed = run.out;
    // "Module: name" starts each module; its resources follow, indented.
    std::vector<std::string> expected;
    std::istringstream lines(listed);
    std::string line, module;
    while (std::getline(lines, line)) {
        if (line.rfind("Module: ", 0) == 0)
            module = line.substr(8);
        else if (line.size() > 4 && line.rfind("    ", 0) == 0 && line.size() > 10 &&
                 line.compare(line.size() - 6, 6, ".class") == 0)
            expected.push_back(module + "/" + line.substr(4));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected.size(), 27045u);  // as the issue counted them
    FileSource file{read_file(image)};
    std::vector<ReadEntry> got;
    ASSERT_TRUE(read_image(file.source(), got));
    ASSERT_EQ(got.size(), expected.size());
    size_t refused = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, expected[i]);
        refused += got[i].refusal != ImageRefusal::None;
        EXPECT_EQ(std::memcmp(got[i].bytes.data(), "\xCA\xFE\xBA\xBE", 4), 0) << got[i].name;
    }
    EXPECT_EQ(refused, 0u);
}
