// What the driver prints around a refusal, and a small valid class file: shared
// by the tests that run the binary on every system and on one system only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "class_builder.h"
#include "test_support.h"

inline const std::string kBanner = "Orvane 1.02\n\n";
inline const std::string kUsage =
    "Using:      krel [-b] source\n\n"
    "  -b        not expand attributes\n"
    "  source    .class file\n\n";
// krelx names itself, takes more options, archives, folders, runtime images
// and class names, and says in one more line what it adds (as the README
// documents it).
inline const std::string kUsageX =
    "Using:      krelx [options] source [class ...]\n\n"
    "  -b        not expand attributes\n"
    "  -d        diff form: no pool indexes, code labels, relative lines\n"
    "  -a        declarations only, in the shape of Java source\n"
    "  --json    each class as one line of JSON (docs/json.md)\n"
    "  -public, -protected, -package, -private\n"
    "            members at least this visible (default: -private, all)\n"
    "  --jdk DIR the JDK whose runtime image a class name is read from\n"
    "  --help    this text\n"
    "  --version the version\n"
    "  source    .class file, archive (.jar, .jmod, .zip, ...), folder, runtime image\n"
    "            (lib/modules), or class names of the JDK (java.lang.String java.util.*)\n"
    "  class     classes of the source to list: com.x.Main, com/x/Main$Inner, com.x.*\n\n"
    "  krelx also lists constant kinds 15 to 20, invokedynamic and BootstrapMethods\n\n";

inline std::vector<uint8_t> tiny_class_with_attribute() {
    ClassBuilder b;
    b.this_class = b.class_named("T");
    uint16_t name = b.utf8("SourceFile");
    uint16_t file = b.utf8("T.java");
    b.attributes.push_back({name, Bytes().u2(file).v});
    return b.build();
}

// A small valid class named `name` (with '/' for a package), with a
// SourceFile attribute.
inline std::vector<uint8_t> class_called(const std::string& name) {
    ClassBuilder b;
    b.this_class = b.class_named(name);
    uint16_t attribute = b.utf8("SourceFile");
    uint16_t file = b.utf8(name + ".java");
    b.attributes.push_back({attribute, Bytes().u2(file).v});
    return b.build();
}

// A small class with a large listing: one text of 65,535 bytes and
// `strings` String constants that all name it, each listed with the text.
inline std::vector<uint8_t> large_listing_class(const std::string& name, int strings) {
    ClassBuilder b;
    b.this_class = b.class_named(name);
    uint16_t text = b.utf8(std::string(65535, 'x'));
    for (int i = 0; i < strings; ++i) b.string(text);
    return b.build();
}

// krelx's listing of a class as a single file (with -b when `raw`): the
// truth for that class's listing inside an archive or a folder.
inline std::string krelx_alone(const std::vector<uint8_t>& bytes, bool raw = false) {
    std::string path = write_temp_file("krelx_alone.class", bytes);
    RunResult r = raw ? run_krelx_binary({"-b", path}) : run_krelx_binary({path});
    EXPECT_EQ(r.status, 1);
    return r.out;
}

inline std::string valid_class_path() { return write_temp_file("Valid.class", tiny_class_with_attribute()); }
