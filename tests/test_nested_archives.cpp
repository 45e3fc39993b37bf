// krelx over archives inside archives: a .war's jars, an .ear's wars, a
// Spring Boot jar's libraries, a jar in a jar in a zip, stored or deflated,
// whatever their names; each listed in the place of its entry, its classes
// named by their full path. The truth for each class is krelx on the same
// class as a single file, under the naming line the layout gives it; the
// archives are laid down byte by byte (tests/zip_writer.h). Then the bounds:
// a depth past the limit, a nested bomb, an archive too large, a damaged one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "class_builder.h"
#include "cli/archive.h"
#include "cli_texts.h"
#include "test_support.h"
#include "zip_writer.h"

namespace {

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<uint8_t> zip_of(const std::vector<ZipItem>& items) { return build_zip(items).bytes; }

// An archive entry, stored or deflated.
ZipItem stored(const std::string& name, const std::vector<uint8_t>& data) { return {name, data, false}; }
ZipItem deflated(const std::string& name, const std::vector<uint8_t>& data) { return {name, data, true}; }

RunResult krelx_on(const std::string& name, const std::vector<uint8_t>& bytes, std::vector<std::string> before = {},
                   std::vector<std::string> after = {}) {
    std::vector<std::string> args = before;
    args.push_back(write_temp_file(name, bytes));
    args.insert(args.end(), after.begin(), after.end());
    return run_krelx_binary(args, 120);
}

struct Classes {
    std::vector<uint8_t> web = class_called("com/x/Web"), a = class_called("com/x/A"), b = class_called("org/y/B"),
                         app = class_called("com/x/App"), launcher = class_called("org/boot/loader/Launcher"),
                         z = class_called("Z");
};

}  // namespace

// Every layout lists exactly its classes as they are listed alone, the
// classes of an archive inside in the place of its entry, in byte order of
// their own names, under the full path.
TEST(NestedArchives, ListedInPlaceUnderTheirFullPath) {
    Classes c;
    std::vector<uint8_t> a_jar = zip_of({deflated("META-INF/MANIFEST.MF", {'M'}), deflated("com/x/A.class", c.a)});
    std::vector<uint8_t> b_jar = zip_of({stored("org/y/B.class", c.b)});
    std::vector<uint8_t> war =
        zip_of({deflated("index.html", {'<', 'p', '>'}), deflated("WEB-INF/lib/b.jar", b_jar),
                stored("WEB-INF/lib/a.jar", a_jar), deflated("WEB-INF/classes/com/x/Web.class", c.web)});
    std::vector<uint8_t> ear =
        zip_of({deflated("META-INF/application.xml", {'<', 'a', '>'}), deflated("app.war", war)});
    std::vector<uint8_t> boot =
        zip_of({stored("BOOT-INF/lib/a.jar", a_jar), deflated("BOOT-INF/classes/com/x/App.class", c.app),
                deflated("org/boot/loader/Launcher.class", c.launcher), stored("BOOT-INF/lib/b.jar", b_jar)});
    std::vector<uint8_t> jar_in_jar = zip_of({deflated("Z.class", c.z), deflated("lib/a.jar", a_jar)});
    std::vector<uint8_t> zip = zip_of({stored("dist/outer.jar", jar_in_jar), deflated("README", {'r'})});
    // The name says nothing: the first bytes do; a .jmod has its header first.
    ZipLayout jmod_layout;
    jmod_layout.prefix = std::string("JM\1\0", 4);
    std::vector<uint8_t> jmod = build_zip({deflated("classes/org/y/B.class", c.b)}, jmod_layout).bytes;
    std::vector<uint8_t> odd = zip_of({deflated("blob.bin", a_jar), deflated("m.jmod", jmod), stored("Z.class", c.z)});

    using Listed = std::vector<std::pair<std::string, const std::vector<uint8_t>*>>;
    struct Case {
        const char* what;
        std::string name;
        const std::vector<uint8_t>& bytes;
        Listed listed;  // each class's naming line and its bytes, in listing order
    };
    const Case cases[] = {
        {"a .war: its classes, a stored and a deflated jar",
         "app.war",
         war,
         {{"WEB-INF/classes/com/x/Web.class", &c.web},
          {"WEB-INF/lib/a.jar!/com/x/A.class", &c.a},
          {"WEB-INF/lib/b.jar!/org/y/B.class", &c.b}}},
        {"an .ear holding the .war",
         "app.ear",
         ear,
         {{"app.war!/WEB-INF/classes/com/x/Web.class", &c.web},
          {"app.war!/WEB-INF/lib/a.jar!/com/x/A.class", &c.a},
          {"app.war!/WEB-INF/lib/b.jar!/org/y/B.class", &c.b}}},
        {"a Spring Boot jar",
         "boot.jar",
         boot,
         {{"BOOT-INF/classes/com/x/App.class", &c.app},
          {"BOOT-INF/lib/a.jar!/com/x/A.class", &c.a},
          {"BOOT-INF/lib/b.jar!/org/y/B.class", &c.b},
          {"org/boot/loader/Launcher.class", &c.launcher}}},
        {"a jar in a jar in a zip",
         "dist.zip",
         zip,
         {{"dist/outer.jar!/Z.class", &c.z}, {"dist/outer.jar!/lib/a.jar!/com/x/A.class", &c.a}}},
        {"a jar named .bin and a .jmod",
         "odd.jar",
         odd,
         {{"Z.class", &c.z}, {"blob.bin!/com/x/A.class", &c.a}, {"m.jmod!/classes/org/y/B.class", &c.b}}},
    };
    for (bool raw : {false, true}) {
        for (const Case& k : cases) {
            std::string expected;
            for (const auto& [path, bytes] : k.listed) expected += "### " + path + "\n" + krelx_alone(*bytes, raw);
            RunResult r = krelx_on(k.name, k.bytes, raw ? std::vector<std::string>{"-b"} : std::vector<std::string>{});
            EXPECT_EQ(r.status, kKrelxListed) << k.what << ": " << r.err;
            EXPECT_EQ(r.out, expected) << k.what << (raw ? " with -b" : "");
        }
    }

    // Class names find classes inside: under WEB-INF/classes, in a jar of
    // WEB-INF/lib, in an .ear's .war, in BOOT-INF/lib; as operands after the
    // source and through the class path.
    struct Pick {
        const char* what;
        std::string name;
        const std::vector<uint8_t>& bytes;
        std::string user;
        std::string path;
        const std::vector<uint8_t>& listed;
    };
    const Pick picks[] = {
        {"WEB-INF/classes of a .war", "app.war", war, "com.x.Web", "WEB-INF/classes/com/x/Web.class", c.web},
        {"a jar of WEB-INF/lib", "app.war", war, "org.y.B", "WEB-INF/lib/b.jar!/org/y/B.class", c.b},
        {"a jar of an .ear's .war", "app.ear", ear, "com/x/A", "app.war!/WEB-INF/lib/a.jar!/com/x/A.class", c.a},
        {"BOOT-INF/lib", "boot.jar", boot, "com.x.A.class", "BOOT-INF/lib/a.jar!/com/x/A.class", c.a},
        {"a pattern inside", "app.ear", ear, "org.y.*", "app.war!/WEB-INF/lib/b.jar!/org/y/B.class", c.b},
        {"a .jmod inside", "odd.jar", odd, "org.y.B", "m.jmod!/classes/org/y/B.class", c.b},
        {"a .jmod as the source", "m.jmod", jmod, "org.y.B", "classes/org/y/B.class", c.b},
    };
    for (const Pick& p : picks) {
        std::string alone = "### " + p.path + "\n" + krelx_alone(p.listed);
        RunResult r = krelx_on(p.name, p.bytes, {}, {p.user});
        EXPECT_EQ(r.status, kKrelxListed) << p.what << ": " << r.err;
        EXPECT_EQ(r.out, alone) << p.what;
        std::string archive = write_temp_file(p.name, p.bytes);
        r = run_krelx_binary({"-cp", archive, p.user});
        EXPECT_EQ(r.status, kKrelxListed) << p.what << " on the class path: " << r.err;
        EXPECT_EQ(r.out, alone) << p.what << " on the class path";
    }
    RunResult r = krelx_on("app.war", war, {}, {"com.x.Nope"});
    EXPECT_EQ(r.status, kKrelxMissing);
    EXPECT_NE(r.err.find("com.x.Nope: class not found"), std::string::npos) << r.err;

    // The declarations view inside: the same as each class's alone.
    std::string declared;
    for (auto [path, bytes] : {std::pair{"app.war!/WEB-INF/classes/com/x/Web.class", &c.web},
                               std::pair{"app.war!/WEB-INF/lib/a.jar!/com/x/A.class", &c.a},
                               std::pair{"app.war!/WEB-INF/lib/b.jar!/org/y/B.class", &c.b}})
        declared +=
            std::string("### ") + path + "\n" + run_krelx_binary({"-a", write_temp_file("D.class", *bytes)}).out;
    r = krelx_on("app.ear", ear, {"-a"});
    EXPECT_EQ(r.status, kKrelxListed);
    EXPECT_EQ(r.out, declared);
}

// The bounds: each archive that is not opened is listed as a refusal under
// its own path, with the line that names why; everything else is listed,
// and the run ends with 1 and the count of refusals.
TEST(NestedArchives, RefusedArchivesAreNamedAndTheRunGoesOn) {
    Classes c;
    std::string alone_z = krelx_alone(c.z);

    // A chain of jars, each holding a class and the next: the eighth below
    // the source is opened, the ninth refused.
    std::vector<uint8_t> chain = zip_of({deflated("A9.class", class_called("A9"))});
    for (int level = 8; level >= 0; --level)
        chain = zip_of({deflated("A" + std::to_string(level) + ".class", class_called("A" + std::to_string(level))),
                        deflated("L" + std::to_string(level + 1) + ".jar", chain)});
    std::string deep, prefix;
    for (int level = 0; level <= 8; ++level) {
        deep += "### " + prefix + "A" + std::to_string(level) + ".class\n" +
                krelx_alone(class_called("A" + std::to_string(level)));
        prefix += "L" + std::to_string(level + 1) + ".jar!/";
    }
    deep += "### " + prefix.substr(0, prefix.size() - 2) + "\nERROR: Archive nested more than 8 deep, not opened.\n\n";

    // Nested bombs: a jar of twenty archives of zeros and a class. Deflated
    // in the source it takes some kilobytes, so its archives may inflate
    // the floor of 16 MiB: three of 4 MiB fit, the fourth is refused before
    // a byte of it is inflated, and every one after it. Stored beside 3 MB
    // that do not deflate, it may inflate 100 times that, but at most the
    // 256 MiB of any top-level entry: sixteen of 16 MiB fit.
    const std::string kBound = "ERROR: Nested archives inflate past their bound, not opened.\n\n";
    auto bomb_of = [&](size_t each, int fit, bool in_place, std::string* expected) {
        std::vector<uint8_t> jar = zip_of({stored("pad", std::vector<uint8_t>(each, 0)), deflated("Z.class", c.z)});
        std::vector<ZipItem> twenty;
        *expected = "### Z.class\n" + alone_z;
        if (in_place) {
            std::vector<uint8_t> noise(3 << 20);
            uint32_t seed = 1;
            for (uint8_t& byte : noise) byte = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 24);
            twenty.push_back(stored("a.bin", noise));
        }
        for (int i = 0; i < 20; ++i) {
            std::string name = "b" + std::to_string(10 + i) + ".jar";
            twenty.push_back(deflated(name, jar));
            *expected += "### bomb.jar!/" + name + (i < fit ? "!/Z.class\n" + alone_z : "\n" + kBound);
        }
        return zip_of({in_place ? stored("bomb.jar", zip_of(twenty)) : deflated("bomb.jar", zip_of(twenty)),
                       deflated("Z.class", c.z)});
    };
    std::string by_ratio, by_cap;
    std::vector<uint8_t> ratio_bomb = bomb_of((4 << 20) + 4096, 3, false, &by_ratio);
    std::vector<uint8_t> cap_bomb = bomb_of(static_cast<size_t>(kMaxClassBytes) - 4096, 16, true, &by_cap);

    // Larger than a class may be, and damaged: refused; too short to be an
    // archive: an entry like any other, skipped.
    std::vector<uint8_t> large = zip_of({stored("pad", std::vector<uint8_t>(static_cast<size_t>(kMaxClassBytes), 0))});
    std::vector<uint8_t> damaged = zip_of({deflated("A.class", c.a)});
    damaged.resize(damaged.size() - 10);
    std::vector<uint8_t> shapes = zip_of({deflated("big.jar", large), deflated("broken.jar", damaged),
                                          deflated("short.jar", {'P', 'K', 3, 4}), deflated("Z.class", c.z)});
    std::string shaped = "### Z.class\n" + alone_z +
                         "### big.jar\nERROR: Nested archive larger than 16 MiB, not opened.\n\n"
                         "### broken.jar\nERROR: Nested archive damaged, not opened.\n\n";

    struct Case {
        const char* what;
        const std::vector<uint8_t>& bytes;
        std::string out;
        std::string summary;
    };
    const Case cases[] = {
        {"a depth past the limit", chain, deep, "1 of 10 classes could not be listed"},
        {"a nested bomb, bound by its compressed size", ratio_bomb, by_ratio, "17 of 21 classes could not be listed"},
        {"a nested bomb, bound by the cap", cap_bomb, by_cap, "4 of 21 classes could not be listed"},
        {"too large, damaged, too short", shapes, shaped, "2 of 3 classes could not be listed"},
    };
    for (const Case& k : cases) {
        RunResult r = krelx_on("refused.jar", k.bytes);
        EXPECT_EQ(r.status, kKrelxMissing) << k.what;
        EXPECT_EQ(r.out, k.out) << k.what;
        EXPECT_TRUE(ends_with(r.err, ": " + k.summary + "\n")) << k.what << ": " << r.err;
    }
}

// Many classes of one jar inside, some with listings far larger than what
// may be held ahead: the workers list that jar's classes side by side, each
// reopening it, and the output is every class in order, exactly as alone.
TEST(NestedArchives, ManyClassesOfOneJarInsideComeOutWholeInOrder) {
    std::vector<uint8_t> bomb = large_listing_class("Bomb", 300);
    std::string large = krelx_alone(bomb);
    ASSERT_GT(large.size() * 4, kListingBudget) << "the class no longer makes a large listing";
    std::vector<ZipItem> items;
    std::vector<std::pair<std::string, std::string>> listed;  // own name, listing alone
    for (int i = 0; i < 40; ++i) {
        std::string name = "c/C" + std::to_string(100 + i);
        std::vector<uint8_t> bytes = i % 10 == 5 ? bomb : class_called(name);
        items.push_back(deflated(name + ".class", bytes));
        listed.push_back({name + ".class", i % 10 == 5 ? large : krelx_alone(bytes)});
    }
    std::vector<uint8_t> jar = zip_of(items);
    std::vector<uint8_t> war = zip_of({deflated("WEB-INF/lib/b.jar", jar), stored("WEB-INF/lib/a.jar", jar)});
    std::string expected;
    for (const char* inner : {"WEB-INF/lib/a.jar!/", "WEB-INF/lib/b.jar!/"})
        for (const auto& [name, listing] : listed) expected += "### " + std::string(inner) + name + "\n" + listing;
    RunResult r = krelx_on("many.war", war);
    EXPECT_EQ(r.status, kKrelxListed) << r.err;
    EXPECT_TRUE(r.out == expected) << "the listing differs (" << r.out.size() << " bytes, " << expected.size()
                                   << " expected)";

    // In the JSON listing, a refused archive inside is an error object under its path.
    std::vector<uint8_t> large_jar =
        zip_of({stored("pad", std::vector<uint8_t>(static_cast<size_t>(kMaxClassBytes), 0))});
    r = krelx_on("refused.war", zip_of({deflated("WEB-INF/lib/big.jar", large_jar)}), {"--json"});
    EXPECT_EQ(r.status, kKrelxMissing);
    EXPECT_EQ(r.out, "{\"schema\":1,\"source\":\"WEB-INF/lib/big.jar\",\"error\":\"corrupted\"}\n");
}
