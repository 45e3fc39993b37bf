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
// and class names, states its exit statuses, and says in one more line what
// it adds (as the README documents it).
inline const std::string kUsageX =
    "Using:      krelx [options] [source | class] ...\n"
    "            krelx --compare [options] OLD NEW [class] ...\n"
    "\n"
    "  -b        not expand attributes\n"
    "  -d        diff form: no pool indexes, code labels, relative lines\n"
    "  -a        declarations only, in the shape of Java source\n"
    "  -s        the declarations (as -a) with each member's descriptor\n"
    "  --json    each class as one line of JSON (docs/json.md)\n"
    "  --compare the API and code changes from OLD to NEW (docs/compare.md)\n"
    "  --markdown\n"
    "            the comparison in Markdown (--json: in JSON Lines)\n"
    "  --no-debug\n"
    "            with -d or --compare: no line, variable or source file tables\n"
    "  -public, -protected, -package, -private, -p\n"
    "            members at least this visible (default, and -p: -private, all)\n"
    "  --class-path PATH, -cp PATH\n"
    "            folders, jars, jmods, images to look class names up in (default: .)\n"
    "  --module M\n"
    "            class names are of the JDK's module M\n"
    "  --jdk DIR, --system DIR\n"
    "            the JDK whose runtime image class names are read from\n"
    "  --help    this text\n"
    "  --version the version\n"
    "  source    an existing .class file, archive (.jar, .war, .jmod, .zip, ...),\n"
    "            folder, runtime image (lib/modules), or - for standard input\n"
    "  class     any other argument: looked up in the archives and folders given,\n"
    "            the class path, then the JDK: com.x.Main, com.x.Main.Inner,\n"
    "            java.base/java.lang.String, com.x.* (package), com.x.** (and below)\n"
    "\n"
    "  Exit status: 0 all listed, 1 something not found or not listed, 2 wrong\n"
    "  command line, 3 system fault (output that cannot be written, no memory);\n"
    "  --compare: 0 no difference, 4 differences, none incompatible, 5 a change\n"
    "  that breaks sources, 6 one that breaks binaries\n"
    "\n"
    "  krelx also lists constant kinds 15 to 20, invokedynamic and BootstrapMethods\n"
    "\n";

// krelx's statuses (as a shell sees them) and the messages it writes on
// standard error for a class file it cannot list, and for an operand that
// names nothing (no file, no class).
constexpr int kKrelxListed = 0;
constexpr int kKrelxMissing = 1;
constexpr int kKrelxUsage = 2;
constexpr int kKrelxSystem = 3;
inline std::string krelx_not_a_class(const std::string& path) {
    return "krelx: " + path + ": not a class file (or a damaged one)\n";
}
// The pointer to --help after a wrong command line's message.
inline const std::string kKrelxTryHelp = "Try 'krelx --help' for more information.\n";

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
    EXPECT_EQ(r.status, kKrelxListed);
    return r.out;
}

inline std::string valid_class_path() { return write_temp_file("Valid.class", tiny_class_with_attribute()); }
