// krelx over archives and folders: naming lines, name order, the forms a zip
// can take (stored, deflated, data descriptors, zip64, a .jmod's header),
// every refusal of an entry and of a whole archive, hostile names. The truth
// for each entry's listing is krelx run on the same class as a single file;
// the archives are laid down byte by byte (tests/zip_writer.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "class_builder.h"
#include "classfile/block.h"
#include "cli/archive.h"
#include "cli_texts.h"
#include "containers/zip.h"
#include "test_support.h"
#include "zip_writer.h"

namespace {

// Lays down zip archives in memory, damages chosen fields and checks what the zip reader or the
// krelx program makes of them. Tests of the output go through krelx_over, which writes the bytes
// to a temporary file and runs the binary on it, with -b when `raw` is set; the expected text is
// put together from single-file listings. EntryRefusals calls the zip reader directly through
// refusals_of, which gives the exact ZipRefusal. Damage is placed by the offsets a BuiltZip keeps
// for its local headers, entry data, central headers and end record.
RunResult krelx_over(const std::string& name, const std::vector<uint8_t>& bytes, bool raw = false) {
    std::string path = write_temp_file(name, bytes);
    return raw ? run_krelx_binary({"-b", path}) : run_krelx_binary({path});
}

const std::string kRefused = "ERROR: Class file corrupted.\n\n";
// How krelx's summary of refused entries ends, on standard error.
std::string refused_summary(int refused, int of) {
    return ": " + std::to_string(refused) + " of " + std::to_string(of) + " classes could not be listed\n";
}
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Lets the zip reader take its input from memory: `context` is the vector of archive bytes, and
// the ZipSource carries its size as the limit.
bool read_memory(void* context, uint64_t offset, void* bytes, size_t n) {
    const auto* data = static_cast<const std::vector<uint8_t>*>(context);
    std::memcpy(bytes, data->data() + offset, n);  // read_at has bounded the range already
    return true;
}

// The refusal of each entry, as the zip reader gives it.
std::vector<ZipRefusal> refusals_of(std::vector<uint8_t>& bytes, bool* directory_read) {
    ZipSource source{read_memory, &bytes, bytes.size()};
    ZipDirectory directory;
    *directory_read = zip_read_directory(source, directory);
    std::vector<ZipRefusal> out;
    std::vector<uint8_t> scratch;
    // One refusal is kept per entry, in the order of directory.entries. The list means something
    // only when *directory_read is true, so a caller checks that first.
    for (const ZipEntry& e : directory.entries) {
        int32_t size = 0;
        ZipRefusal refusal;
        uint8_t* got = zip_read_entry(source, directory, e, scratch, &size, &refusal);
        // Only the refusal is kept; the block is released before the next entry is read.
        release_block(got);
        out.push_back(refusal);
    }
    return out;
}

}  // namespace

// Every form of archive gives the same listing: the class entries in byte
// order of their names (upper case before lower, a shared name in directory
// order), each under "### name", the rest skipped.
TEST(Archive, ClassEntriesInNameOrderInEveryForm) {
    std::vector<uint8_t> a1 = class_called("A1"), a2 = class_called("A2"), b = class_called("p/B"),
                         z = class_called("Z"), v = class_called("V");
    std::vector<ZipItem> items = {
        {"p/B.class", b}, {"A.class", a1}, {"notes.txt", {'h', 'i'}},           {"p/", {}},
        {"A.class", a2},  {"Z.class", z},  {"META-INF/versions/11/V.class", v}, {"inner.jar", {'P', 'K', 3, 4}}};
    struct Form {
        const char* what;
        ZipLayout layout;
        bool stored;
        bool descriptor;
    };
    const Form forms[] = {{"deflated", {}, false, false},
                          {"stored", {}, true, false},
                          {"data descriptors", {}, false, true},
                          {"zip64 records", {true, ""}, false, false},
                          {"zip64 with data descriptors", {true, ""}, true, true},
                          {"a .jmod", {false, std::string("JM\1\0", 4)}, false, false}};
    for (bool raw : {false, true}) {
        std::string expected = "### A.class\n" + krelx_alone(a1, raw) + "### A.class\n" + krelx_alone(a2, raw) +
                               "### META-INF/versions/11/V.class\n" + krelx_alone(v, raw) + "### Z.class\n" +
                               krelx_alone(z, raw) + "### p/B.class\n" + krelx_alone(b, raw);
        for (const Form& form : forms) {
            std::vector<ZipItem> laid = items;
            for (ZipItem& item : laid) {
                item.deflated = !form.stored;
                item.descriptor = form.descriptor;
            }
            RunResult r = krelx_over("forms.zip", build_zip(laid, form.layout).bytes, raw);
            EXPECT_EQ(r.status, kKrelxListed) << form.what;
            EXPECT_EQ(r.out, expected) << form.what << (raw ? " with -b" : "");
        }
    }
}

// The kind comes from the first bytes, never from the name; krel is unchanged.
TEST(Archive, KindFromFirstBytesAndKrelUnchanged) {
    std::vector<uint8_t> a = class_called("A");
    std::vector<uint8_t> zip = build_zip({{"A.class", a}}).bytes;
    std::string listed = "### A.class\n" + krelx_alone(a);
    std::vector<uint8_t> empty = build_zip({}).bytes;
    struct Case {
        const char* what;
        std::string name;
        std::vector<uint8_t> bytes;
        int status;
        std::string out;
        std::string err_end;  // how standard error ends; "": nothing on it
    };
    const Case cases[] = {
        {"an archive named .class", "Named.class", zip, 0, listed, ""},
        {"a class named .jar", "Named.jar", a, 0, krelx_alone(a), ""},
        // No class where classes were expected: said, and status 1.
        {"an empty archive: nothing to list", "empty.zip", empty, 1, "", ": no class files in it\n"},
        {"an archive without classes", "none.zip", build_zip({{"x.txt", {'x'}}}).bytes, 1, "",
         ": no class files in it\n"},
    };
    for (const Case& c : cases) {
        RunResult r = krelx_over(c.name, c.bytes);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_TRUE(c.err_end.empty() ? r.err.empty() : ends_with(r.err, c.err_end)) << c.what << ": " << r.err;
    }
    std::string jar = write_temp_file("krel.jar", zip);
    RunResult r = run_krel_binary({jar});
    EXPECT_EQ(r.status, 252);
    EXPECT_EQ(r.out, kBanner + kRefused + kUsage);
    r = run_krel_binary({temp_dir()});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, kBanner + "ERROR: File not found.\n\n" + kUsage);
}

// Each way an entry can be refused, found by the zip reader for that entry
// alone: A is the good neighbour, B the damaged one.
TEST(Archive, EntryRefusals) {
    using namespace zipfield;
    std::vector<uint8_t> a = class_called("A");
    std::vector<uint8_t> b = class_called("B");
    std::vector<uint8_t> zeros(1 << 20, 0);
    struct Case {
        const char* what;
        std::function<BuiltZip()> build;
        ZipRefusal a, b;
    };
    auto plain = [&](std::vector<uint8_t> second = {}, ZipLayout layout = {}, bool descriptor = false) {
        return build_zip({{"A.class", a}, {"B.class", second.empty() ? b : second, true, descriptor}}, layout);
    };
    // Sets a field of B's local header and central header alike.
    auto both = [](BuiltZip z, size_t local_field, size_t central_field, uint64_t v, int n) {
        set_le(z.bytes, z.local[1] + local_field, v, n);
        set_le(z.bytes, z.central[1] + central_field, v, n);
        return z;
    };
    const Case cases[] = {
        {"CRC-32 not the data's", [&] { return both(plain(), kLocalCrc, kCentralCrc, crc_of(b) ^ 1, 4); },
         ZipRefusal::None, ZipRefusal::Checksum},
        {"compression method 12", [&] { return both(plain(), kLocalMethod, kCentralMethod, 12, 2); }, ZipRefusal::None,
         ZipRefusal::Method},
        {"encrypted", [&] { return both(plain(), kLocalFlags, kCentralFlags, 1, 2); }, ZipRefusal::None,
         ZipRefusal::Encrypted},
        {"inflates past its declared size (stopped there)",
         [&] { return both(plain(zeros), kLocalSize, kCentralSize, 100, 4); }, ZipRefusal::None, ZipRefusal::Data},
        {"inflates to less than its declared size",
         [&] { return both(plain(), kLocalSize, kCentralSize, b.size() + 1, 4); }, ZipRefusal::None, ZipRefusal::Data},
        {"deflated data malformed",
         [&] {
             BuiltZip z = plain();
             z.bytes[z.data[1]] = 0xFF;  // block type 3 does not exist
             return z;
         },
         ZipRefusal::None, ZipRefusal::Data},
        {"declares 2^31 bytes",
         [&] {
             BuiltZip z = plain({}, {true, ""});
             // The zip64 extra fields: the size is their first value.
             set_le(z.bytes, z.central[1] + kCentralName + 7 + 4, uint64_t{1} << 31, 8);
             set_le(z.bytes, z.local[1] + kLocalName + 7 + 4, uint64_t{1} << 31, 8);
             return z;
         },
         ZipRefusal::None, ZipRefusal::TooLarge},
        {"local header names another entry",
         [&] {
             BuiltZip z = plain();
             z.bytes[z.local[1] + kLocalName] = 'C';
             return z;
         },
         ZipRefusal::None, ZipRefusal::LocalHeader},
        {"local header disagrees on the compressed size",
         [&] {
             BuiltZip z = plain();
             set_le(z.bytes, z.local[1] + kLocalCompressed, 3, 4);
             return z;
         },
         ZipRefusal::None, ZipRefusal::LocalHeader},
        {"no local header where the directory says",
         [&] {
             BuiltZip z = plain();
             z.bytes[z.local[1]] = 'X';
             return z;
         },
         ZipRefusal::None, ZipRefusal::LocalHeader},
        {"data descriptor disagrees on the CRC-32",
         [&] {
             BuiltZip z = plain({}, {}, true);
             set_le(z.bytes, z.central[0] - 12, 0xDEADBEEF, 4);  // B's descriptor ends the data
             return z;
         },
         ZipRefusal::None, ZipRefusal::Descriptor},
        {"local header past the end of the file",
         [&] {
             BuiltZip z = plain();
             set_le(z.bytes, z.central[1] + kCentralOffset, 0x7FFFFFF0, 4);
             return z;
         },
         ZipRefusal::None, ZipRefusal::Overlapping},
        {"compressed size running into the directory",
         [&] { return both(plain(), kLocalCompressed, kCentralCompressed, 0x10000, 4); }, ZipRefusal::None,
         ZipRefusal::Overlapping},
        {"two entries on one local header: both refused",
         [&] {
             BuiltZip z = plain();
             set_le(z.bytes, z.central[1] + kCentralOffset, 0, 4);
             return z;
         },
         ZipRefusal::Overlapping, ZipRefusal::Overlapping},
        {"A's data runs into B's local header",
         [&] {
             BuiltZip z = plain();
             set_le(z.bytes, z.central[0] + kCentralCompressed, z.local[1] - z.data[0] + 1, 4);
             return z;
         },
         ZipRefusal::Overlapping, ZipRefusal::None},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.build().bytes;
        bool read = false;
        std::vector<ZipRefusal> got = refusals_of(bytes, &read);
        ASSERT_TRUE(read) << c.what;
        ASSERT_EQ(got.size(), 2u) << c.what;
        EXPECT_EQ(got[0], c.a) << c.what;
        EXPECT_EQ(got[1], c.b) << c.what;
    }
}

// A refused entry gets its naming line and the error line alone; the run
// goes on, and the status says that something was refused.
TEST(Archive, RefusedEntriesAreNamedAndTheRunGoesOn) {
    using namespace zipfield;
    std::vector<uint8_t> a = class_called("A"), c = class_called("C");
    BuiltZip z = build_zip({{"A.class", a}, {"B.class", {'n', 'o', 't'}}, {"C.class", c}, {"D.class", c}});
    set_le(z.bytes, z.local[3] + kLocalCrc, 0, 4);
    set_le(z.bytes, z.central[3] + kCentralCrc, 0, 4);
    RunResult r = krelx_over("refused.jar", z.bytes);
    EXPECT_EQ(r.status, kKrelxMissing);
    EXPECT_EQ(r.out, "### A.class\n" + krelx_alone(a) + "### B.class\n" + kRefused + "### C.class\n" + krelx_alone(c) +
                         "### D.class\n" + kRefused);
    // They stay in the listing, and are counted on standard error once.
    EXPECT_TRUE(r.err.rfind("krelx: ", 0) == 0 && ends_with(r.err, refused_summary(2, 4))) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

// An archive whose directory cannot be read is refused whole, as a corrupted
// class file is.
TEST(Archive, UnreadableDirectoryRefusesTheWholeArchive) {
    using namespace zipfield;
    std::vector<uint8_t> a = class_called("A");
    BuiltZip good = build_zip({{"A.class", a}, {"B.class", a}});
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> bytes;
    };
    const Case cases[] = {
        {"the signature alone",
         [] {
             return std::vector<uint8_t>{'P', 'K', 3, 4};
         }},
        {"a .jmod header and nothing", [] { return std::vector<uint8_t>{'J', 'M', 1, 0, 0, 0}; }},
        {"cut in the middle",
         [&] { return std::vector<uint8_t>(good.bytes.begin(), good.bytes.begin() + good.bytes.size() / 2); }},
        {"cut inside the end record", [&] { return std::vector<uint8_t>(good.bytes.begin(), good.bytes.end() - 3); }},
        {"directory offset past the end",
         [&] {
             std::vector<uint8_t> b = good.bytes;
             set_le(b, good.end + kEndOffset, 0xFFFFFF00, 4);
             return b;
         }},
        {"more entries than the directory holds",
         [&] {
             std::vector<uint8_t> b = good.bytes;
             set_le(b, good.end + kEndCount, 3, 2);
             return b;
         }},
        {"directory larger than the file",
         [&] {
             std::vector<uint8_t> b = good.bytes;
             set_le(b, good.end + kEndSize, 0x7FFFFFFF, 4);
             return b;
         }},
        {"a central header without its signature",
         [&] {
             std::vector<uint8_t> b = good.bytes;
             b[good.central[1]] = 'Q';
             return b;
         }},
        {"zip64 locator pointing nowhere",
         [&] {
             BuiltZip z = build_zip({{"A.class", a}}, {true, ""});
             set_le(z.bytes, z.end - 20 - 56, 0, 4);  // the zip64 end record's signature
             set_le(z.bytes, z.end - 12, 1u << 30, 8);
             return z.bytes;
         }},
    };
    for (const Case& c : cases) {
        RunResult r = krelx_over("whole.zip", c.bytes());
        EXPECT_EQ(r.status, kKrelxMissing) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_TRUE(ends_with(r.err, "whole.zip: not a readable archive (its directory is damaged)\n")) << r.err;
    }
}

// Names are only printed, escaped as class-file texts are: no control byte
// reaches the terminal, "../" and absolute paths create nothing.
TEST(Archive, HostileNamesArePrintedEscaped) {
    std::vector<uint8_t> a = class_called("A");
    std::string bell_name = "../up\n\x1b[2J.class";
    std::string nul_name("nul\0x.class", 11);
    BuiltZip z = build_zip({{nul_name, a}, {"/etc/A.class", a}, {bell_name, a}, {"caf\xc3\xa9.class", a}});
    RunResult r = krelx_over("names.zip", z.bytes);
    EXPECT_EQ(r.status, kKrelxListed);
    std::string listing = krelx_alone(a);
    EXPECT_EQ(r.out, "### ../up\\n\\u001B[2J.class\n" + listing + "### /etc/A.class\n" + listing +
                         "### caf\xc3\xa9.class\n" + listing + "### nul\\x00x.class\n" + listing);
}

// More than 65,535 entries: only the zip64 end record can count them.
TEST(Archive, Zip64CountsPastTheClassicLimit) {
    std::vector<uint8_t> a = class_called("A");
    std::vector<ZipItem> items;
    for (int i = 0; i < 70000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%d", i);
        items.push_back({name, {}, false});
    }
    items[12].name = "First.class";
    items[12].data = a;
    items[69999].name = "Last.class";
    items[69999].data = a;
    RunResult r = krelx_over("many.zip", build_zip(items, {true, ""}).bytes);
    EXPECT_EQ(r.status, kKrelxListed);
    EXPECT_EQ(r.out, "### First.class\n" + krelx_alone(a) + "### Last.class\n" + krelx_alone(a));
}

// Runs of entries on one local header, and entries whose local header lies
// past the directory (all taken to the directory's start), between sound
// ones: every entry of a run is refused, its neighbours are not.
TEST(Archive, SharedAndClampedLocalHeadersAreRefusedEach) {
    using namespace zipfield;
    std::vector<uint8_t> a = class_called("A");
    std::vector<ZipItem> items;
    for (const char* name : {"S1.class", "S2.class", "S3.class", "Good1.class", "C1.class", "C2.class", "Good2.class"})
        items.push_back({name, a});
    BuiltZip z = build_zip(items);
    // S1..S3 all on S1's local header; C1 and C2 past the directory, one of
    // them past the end of the file.
    set_le(z.bytes, z.central[1] + kCentralOffset, z.local[0], 4);
    set_le(z.bytes, z.central[2] + kCentralOffset, z.local[0], 4);
    set_le(z.bytes, z.central[4] + kCentralOffset, z.central[0] + 1, 4);
    set_le(z.bytes, z.central[5] + kCentralOffset, 0x7FFFFFF0, 4);
    bool read = false;
    std::vector<ZipRefusal> got = refusals_of(z.bytes, &read);
    ASSERT_TRUE(read);
    const ZipRefusal o = ZipRefusal::Overlapping, n = ZipRefusal::None;
    EXPECT_EQ(got, (std::vector<ZipRefusal>{o, o, o, n, o, o, n}));

    // The same shapes by the thousand: each entry of the runs is named and
    // refused once, in name order.
    std::vector<ZipItem> many;
    for (int i = 0; i < 3000; ++i) many.push_back({"m/" + std::to_string(100000 + i) + ".class", a, false});
    many.push_back({"z/Good.class", a});
    BuiltZip m = build_zip(many);
    for (int i = 0; i < 3000; ++i)
        set_le(m.bytes, m.central[i] + kCentralOffset, i < 2000 ? m.local[0] : 0x7FFFFFF0, 4);
    std::string expected;
    for (int i = 0; i < 3000; ++i) expected += "### m/" + std::to_string(100000 + i) + ".class\n" + kRefused;
    expected += "### z/Good.class\n" + krelx_alone(a);
    RunResult r = krelx_over("shared.zip", m.bytes);
    EXPECT_EQ(r.status, kKrelxMissing);
    EXPECT_TRUE(ends_with(r.err, refused_summary(3000, 3001))) << r.err;
    EXPECT_EQ(r.out, expected);
}

// A class entry that declares more than the largest class listed is refused
// before a byte of it is inflated; the run goes on.
TEST(Archive, ClassEntryPastTheSizeLimitIsRefused) {
    std::vector<uint8_t> a = class_called("A");
    // 16 MiB + 1 of zeros deflate to some kilobytes.
    std::vector<uint8_t> big(static_cast<size_t>(kMaxClassBytes) + 1, 0);
    std::vector<uint8_t> at_limit(static_cast<size_t>(kMaxClassBytes), 0);
    BuiltZip z = build_zip({{"Big.class", big}, {"Limit.class", at_limit}, {"Z.class", a}});
    RunResult r = krelx_over("big.jar", z.bytes);
    EXPECT_EQ(r.status, kKrelxMissing);
    // At the limit the bytes are read and refused by the parser; past it, by
    // their size: both are corrupted classes to the user.
    EXPECT_EQ(r.out, "### Big.class\n" + kRefused + "### Limit.class\n" + kRefused + "### Z.class\n" + krelx_alone(a));
    EXPECT_TRUE(ends_with(r.err, refused_summary(2, 3))) << r.err;
}

// Entry names are UTF-8: a well-formed four-byte character stands as it is,
// while malformed bytes are escaped byte by byte.
TEST(Archive, NamingLinesKeepWellFormedUtf8) {
    std::vector<uint8_t> a = class_called("A");
    struct Case {
        const char* what;
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"a four-byte character", "p/\xF0\x9F\x98\x80.class", "p/\xF0\x9F\x98\x80.class"},
        {"one at the start, one at the end", "\xF0\x90\x80\x80x\xF4\x8F\xBF\xBD", "\xF0\x90\x80\x80x\xF4\x8F\xBF\xBD"},
        // Escaped as a class file's texts escape the surrogate pair of it.
        {"the noncharacter U+10FFFF and the format character U+E0001", "\xF4\x8F\xBF\xBFx\xF3\xA0\x80\x81",
         "\\uDBFF\\uDFFFx\\uDB40\\uDC01"},
        {"cut short", "\xF0\x9F\x98.class", "\\xF0\\x9F\\x98.class"},
        {"past U+10FFFF", "\xF4\x90\x80\x80.class", "\\xF4\\x90\\x80\\x80.class"},
        {"an overlong form", "\xF0\x8F\xBF\xBF.class", "\\xF0\\x8F\\xBF\\xBF.class"},
        {"two and three bytes, as before", "caf\xC3\xA9\xE2\x82\xAC.class", "caf\xC3\xA9\xE2\x82\xAC.class"},
    };
    std::string listing = krelx_alone(a);
    for (const Case& c : cases) {
        std::string name = c.name;
        if (name.size() < 6 || name.substr(name.size() - 6) != ".class") name += ".class";
        std::string shown = c.shown;
        if (shown.size() < 6 || shown.substr(shown.size() - 6) != ".class") shown += ".class";
        RunResult r = krelx_over("utf8.zip", build_zip({{name, a}}).bytes);
        EXPECT_EQ(r.status, kKrelxListed) << c.what;
        EXPECT_EQ(r.out, "### " + shown + "\n" + listing) << c.what;
    }
}

// Listings far larger than what may be held ahead: each worker waits for
// its turn and writes the rest straight through; the output is every entry
// in order, exactly as alone.
TEST(Archive, ListingsPastTheBudgetComeOutWholeInOrder) {
    std::vector<uint8_t> bomb = large_listing_class("Bomb", 300);
    std::vector<uint8_t> a = class_called("A");
    std::string alone = krelx_alone(bomb);
    ASSERT_GT(alone.size() * 4, kListingBudget) << "the class no longer makes a large listing";
    std::vector<ZipItem> items;
    std::string expected;
    for (int i = 0; i < 4; ++i) {
        std::string name = "b/" + std::to_string(i) + ".class";
        items.push_back({name, bomb});
        expected += "### " + name + "\n" + alone;
    }
    items.push_back({"c/A.class", a});
    expected += "### c/A.class\n" + krelx_alone(a);
    RunResult r = run_krelx_binary({write_temp_file("bomb.jar", build_zip(items).bytes)}, 120);
    EXPECT_EQ(r.status, kKrelxListed);
    EXPECT_TRUE(r.out == expected) << "the listing differs (" << r.out.size() << " bytes, " << expected.size()
                                   << " expected)";
}
