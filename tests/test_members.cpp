// krelx's decoders of the module attributes and of NestHost, NestMembers,
// PermittedSubclasses, EnclosingMethod, Synthetic, Deprecated,
// SourceDebugExtension, CharacterRangeTable, SourceID and CompilationID, on
// attributes assembled by hand: each layout with the exact lines worked out
// from its bytes, and the malformed variants (layouts that do not fit, indexes
// outside the pool, entries of another kind).
#include <gtest/gtest.h>

// g++ 12 reports a false -Wrestrict inside std::string's operator+ when it
// inlines "#" + std::to_string(...) + "..." (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include <cstdio>
#include <string>
#include <vector>

#include "class_builder.h"
#include "listing/listing.h"
#include "test_support.h"

namespace {

// One level of indentation is six spaces. A body line opens with kSix, the rows nested under a
// heading such as "Requires" with kTwelve, and the targets listed under such a row with kEighteen.
const std::string kSix(6, ' ');
const std::string kTwelve(12, ' ');
const std::string kEighteen(18, ' ');

// The body that krelx prints under the header of a class's first attribute
// (`expand` false: the raw dump that -b shows for the same bytes).
std::string body_of(const ClassBuilder& b, bool expand = true) {
    ParsedClass c(b.build(), PoolKinds::Extended);
    EXPECT_TRUE(c);
    // EXPECT_TRUE records the failure but does not stop the function, so this return keeps the
    // code below from using a model that was not parsed. The marker text then shows up in the
    // caller's comparison.
    if (!c) return "<refused>";
    ListingOptions options = options_for(c.model);
    options.expand_attributes = expand;
    std::string s = capture([&](Listing& lst) { print_attribute(lst, c.model, c->attributes, 0, ""); }, options);
    size_t header_end = s.find('\n');
    return header_end == std::string::npos ? s : s.substr(header_end + 1);
}

// A class whose only attribute is `name`, with a pool the test fills.
struct OneAttribute {
    // The tests add their pool entries here after construction. The name takes its slot first, so
    // later entries do not shift it.
    ClassBuilder b;
    uint16_t name;
    explicit OneAttribute(const char* attribute_name) { name = b.utf8(attribute_name); }
    // Works on a copy, so one pool can serve many payloads in a test: the indexes handed out
    // earlier and next_slot stay as they were, and each payload replaces the attribute list
    // instead of adding to it.
    ClassBuilder with(const std::vector<uint8_t>& data) const {
        ClassBuilder copy = b;
        copy.attributes = {AttrSpec{name, data, std::nullopt}};
        return copy;
    }
    std::string print(const std::vector<uint8_t>& data) const { return body_of(with(data)); }
    std::string raw(const std::vector<uint8_t>& data) const { return body_of(with(data), false); }
};

// Writes each value as a big-endian two-byte unit, so be({3, 0}) gives 00 03 00 00. The parameter
// is uint32_t so that pool indexes and plain literals can stand in one braced list without a
// narrowing error.
std::vector<uint8_t> be(std::initializer_list<uint32_t> u2s) {
    Bytes b;
    for (uint32_t v : u2s) b.u2(v);
    return b.v;
}

// The form in which the listing shows a pool reference: ref(12, "demo.lib") gives "#12=demo.lib".
// An index 0 that means "absent" is spelled "#0 (none)" instead and is written out by hand in the
// expectations.
std::string ref(uint32_t index, const std::string& text) { return "#" + std::to_string(index) + "=" + text; }

// Every strict prefix of `data` (the layout cut short) is dumped raw whole.
void expect_every_prefix_dumped(const OneAttribute& a, const std::vector<uint8_t>& data) {
    for (size_t n = 0; n < data.size(); ++n) {
        std::vector<uint8_t> cut(data.begin(), data.begin() + static_cast<long>(n));
        EXPECT_EQ(a.print(cut), a.raw(cut)) << "cut to " << n << " bytes";
    }
}

// A pool with the kinds the module attributes name.
struct ModulePool {
    OneAttribute a{"Module"};
    uint16_t self, version, base, base_version, lib, pkg_a, pkg_b, target, service, impl_one, impl_two, number;
    ModulePool() {
        ClassBuilder& b = a.b;
        self = b.module(b.utf8("demo.app"));
        version = b.utf8("1.0");
        base = b.module(b.utf8("java.base"));
        base_version = b.utf8("17");
        lib = b.module(b.utf8("demo.lib"));
        pkg_a = b.package(b.utf8("demo/a"));
        pkg_b = b.package(b.utf8("demo/b"));
        target = b.module(b.utf8("demo.client"));
        service = b.class_named("demo/a/Service");
        impl_one = b.class_named("demo/b/One");
        impl_two = b.class_named("demo/b/Two");
        number = b.integer(12);
    }
};

}  // namespace

// Covers the five directive tables in their stored order: requires, exports, opens, uses,
// provides. The meaning of a flag bit depends on its table: 0x0020 is "open" on the module but
// "transitive" on a requires row. An exports row with no targets ends after its flags, without ",
// to:".
TEST(ModuleAttributes, ModuleWithEveryDirective) {
    ModulePool p;
    // The first three units are the name, the flags and the version index, where 0 means no
    // version. Each table then starts with its count, and exports, opens and provides rows carry
    // an inner count before their targets.
    std::vector<uint8_t> data =
        Bytes()
            .raw(be({p.self, 0x0020, 0}))
            .raw(be({2, p.base, 0x8000, p.base_version, p.lib, 0x1060 | 0x0001, 0}))  // requires
            .raw(be({2, p.pkg_a, 0x0000, 0, p.pkg_b, 0x1000, 2, p.lib, p.target}))    // exports
            .raw(be({1, p.pkg_a, 0x8000, 1, p.target}))                               // opens
            .raw(be({1, p.service}))                                                  // uses
            .raw(be({1, p.service, 2, p.impl_one, p.impl_two}))                       // provides
            .v;
    std::string want =
        kSix + "Module: " + ref(p.self, "demo.app") + "\n" + kSix + "Flags: open 0x0020\n" + kSix +
        "Version: #0 (none)\n" + kSix + "Requires (count=2):\n" + kTwelve + "  1) " + ref(p.base, "java.base") +
        ", Flags=mandated 0x8000, Version=" + ref(p.base_version, "17") + "\n" +
        // 0x0001 has no word: it shows in the value only.
        kTwelve + "  2) " + ref(p.lib, "demo.lib") + ", Flags=transitive static synthetic 0x1061, Version=#0 (none)\n" +
        kSix + "Exports (count=2):\n" + kTwelve + "  1) " + ref(p.pkg_a, "demo/a") + ", Flags=0x0000\n" + kTwelve +
        "  2) " + ref(p.pkg_b, "demo/b") + ", Flags=synthetic 0x1000, to:\n" + kEighteen + ref(p.lib, "demo.lib") +
        "\n" + kEighteen + ref(p.target, "demo.client") + "\n" + kSix + "Opens (count=1):\n" + kTwelve + "  1) " +
        ref(p.pkg_a, "demo/a") + ", Flags=mandated 0x8000, to:\n" + kEighteen + ref(p.target, "demo.client") + "\n" +
        kSix + "Uses (count=1):\n" + kTwelve + "  1) " + ref(p.service, "demo/a/Service") + "\n" + kSix +
        "Provides (count=1):\n" + kTwelve + "  1) " + ref(p.service, "demo/a/Service") + ", with:\n" + kEighteen +
        ref(p.impl_one, "demo/b/One") + "\n" + kEighteen + ref(p.impl_two, "demo/b/Two") + "\n";
    EXPECT_EQ(p.a.print(data), want);
    // Surplus bytes must change nothing, while a missing byte turns the whole body into a dump.
    // The prefix check below therefore gets `data` and not `longer`.
    std::vector<uint8_t> longer = data;
    longer.insert(longer.end(), {0xAB, 0xCD, 0xEF});
    EXPECT_EQ(p.a.print(longer), want) << "bytes after the layout are ignored";
    expect_every_prefix_dumped(p.a, data);
}

// The bad counts sit, in order, in requires, the targets of an exports row, opens, uses, and the
// implementations of a provides row. In the second case the exports row claims 2 targets and only
// p.lib follows.
TEST(ModuleAttributes, ModuleCountsPastTheEndAreDumped) {
    ModulePool p;
    // Each count in turn claims one entry more than the bytes hold.
    const std::vector<std::vector<uint8_t>> cases = {
        Bytes().raw(be({p.self, 0, 0, 0xFFFF})).v,
        Bytes().raw(be({p.self, 0, 0, 0, 1, p.pkg_a, 0, 2, p.lib})).v,
        Bytes().raw(be({p.self, 0, 0, 0, 0, 0xFFFF, p.pkg_a, 0, 0})).v,
        Bytes().raw(be({p.self, 0, 0, 0, 0, 0, 2, p.service})).v,
        Bytes().raw(be({p.self, 0, 0, 0, 0, 0, 0, 1, p.service, 0xFFFF, p.impl_one})).v,
    };
    for (const std::vector<uint8_t>& data : cases) {
        std::string got = p.a.print(data);
        EXPECT_EQ(got, p.a.raw(data));
        // The equality above would also hold if both modes printed decoded text, so this makes
        // sure that no decoded line, not even the module's name, came out ahead of the dump.
        EXPECT_EQ(got.find("Module:"), std::string::npos);
    }
}

// A bad index does not make the decoder give up: as long as the layout fits, each line is printed
// with whatever text the index yields. The dump is kept for layouts that do not fit.
TEST(ModuleAttributes, ModuleIndexesOutsideThePoolOrOfAnotherKind) {
    ModulePool p;
    // Read after ModulePool has filled the pool, so it is the first index that no entry uses. An
    // entry added later would take this slot and the "(null)" expected below would no longer hold.
    uint32_t past = p.a.b.next_slot;
    // The name is a Utf8 (its own text), the version names a number (the
    // empty text), a requires names a Class, an exports target lies past the
    // pool.
    std::vector<uint8_t> data =
        Bytes().raw(be({p.version, 0, p.number, 1, p.service, 0, 0xFFFF, 1, p.pkg_a, 0, 1, past, 0, 0, 0})).v;
    EXPECT_EQ(p.a.print(data), kSix + "Module: " + ref(p.version, "1.0") + "\n" + kSix + "Flags: 0x0000\n" + kSix +
                                   "Version: " + ref(p.number, "") + "\n" + kSix + "Requires (count=1):\n" + kTwelve +
                                   "  1) " + ref(p.service, "demo/a/Service") +
                                   ", Flags=0x0000, Version=" + ref(65535, "(null)") + "\n" + kSix +
                                   "Exports (count=1):\n" + kTwelve + "  1) " + ref(p.pkg_a, "demo/a") +
                                   ", Flags=0x0000, to:\n" + kEighteen + ref(past, "(null)") + "\n" + kSix +
                                   "Opens (count=0):\n" + kSix + "Uses (count=0):\n" + kSix + "Provides (count=0):\n");
}

// Index 0 reads "#0=(null)" in a package list, unlike the "#0 (none)" of a module's version,
// because a list row has no optional reference. A count of 0 leaves the body empty.
TEST(ModuleAttributes, PackagesMainClassAndTarget) {
    ModulePool p;
    OneAttribute packages("ModulePackages");
    packages.b = p.a.b;
    // Replacing the builder discards the pool in which the constructor registered the name, so
    // `name` has to be set again from the new pool before anything is printed.
    packages.name = packages.b.utf8("ModulePackages");
    EXPECT_EQ(packages.print(be({3, p.pkg_a, p.pkg_b, 0})), kSix + "  1) " + ref(p.pkg_a, "demo/a") + "\n" + kSix +
                                                                "  2) " + ref(p.pkg_b, "demo/b") + "\n" + kSix +
                                                                "  3) #0=(null)\n");
    EXPECT_EQ(packages.print(be({0})), "");
    expect_every_prefix_dumped(packages, be({2, p.pkg_a, p.pkg_b}));

    // These five attributes share one layout, a single two-byte index, and the text is shown
    // whether the index names a Class or a Utf8. Two further bytes are ignored, while one byte or
    // none is too short and gives the dump.
    for (const char* name : {"ModuleMainClass", "ModuleTarget", "NestHost", "SourceID", "CompilationID"}) {
        SCOPED_TRACE(name);
        OneAttribute one(name);
        uint16_t text = one.b.utf8("linux-amd64");
        uint16_t cls = one.b.class_named("demo/Main");
        EXPECT_EQ(one.print(be({cls})), kSix + ref(cls, "demo/Main") + "\n");
        EXPECT_EQ(one.print(be({text, 0x1234})), kSix + ref(text, "linux-amd64") + "\n");
        EXPECT_EQ(one.print(be({one.b.next_slot})), kSix + ref(one.b.next_slot, "(null)") + "\n");
        EXPECT_EQ(one.print({0x00}), one.raw({0x00}));
        EXPECT_EQ(one.print({}), one.raw({}));
    }
}

// Rows differ in size here, since each one carries its own hash length, and the second row is
// found only if the first length is honoured. The bytes 00 9B FF must print as 009BFF, with the
// leading zeros kept, and a length of 0 leaves nothing after "Hash=".
TEST(ModuleAttributes, Hashes) {
    OneAttribute a("ModuleHashes");
    uint16_t algorithm = a.b.utf8("SHA-256");
    uint16_t one = a.b.module(a.b.utf8("demo.one"));
    uint16_t two = a.b.module(a.b.utf8("demo.two"));
    std::vector<uint8_t> data = Bytes().u2(algorithm).u2(2).u2(one).u2(3).u1(0x00).u1(0x9B).u1(0xFF).u2(two).u2(0).v;
    EXPECT_EQ(a.print(data), kSix + "Algorithm: " + ref(algorithm, "SHA-256") + "\n" + kSix + "Hashes (count=2):\n" +
                                 kTwelve + "  1) " + ref(one, "demo.one") + ", Hash=009BFF\n" + kTwelve + "  2) " +
                                 ref(two, "demo.two") + ", Hash=\n");
    expect_every_prefix_dumped(a, data);
    // A hash length past the end.
    std::vector<uint8_t> long_hash = Bytes().u2(algorithm).u2(1).u2(one).u2(0xFFFF).u1(1).v;
    EXPECT_EQ(a.print(long_hash), a.raw(long_hash));
}

// Words come in ascending bit order and the full value always closes the line, so bits without a
// word are not lost. For example, 0x0009 is 0x0001 | 0x0008 and gives two words, while 0x8010
// gives the value alone.
TEST(ModuleAttributes, ResolutionWords) {
    OneAttribute a("ModuleResolution");
    const struct {
        uint16_t flags;
        const char* shown;
    } cases[] = {
        {0x0000, "0x0000"},
        {0x0001, "do_not_resolve_by_default 0x0001"},
        {0x0006, "warn_deprecated warn_deprecated_for_removal 0x0006"},
        {0x0009, "do_not_resolve_by_default warn_incubating 0x0009"},
        {0x8010, "0x8010"},  // no word for these bits
        {0xFFFF, "do_not_resolve_by_default warn_deprecated warn_deprecated_for_removal warn_incubating 0xFFFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(a.print(be({c.flags})), kSix + c.shown + "\n");
    EXPECT_EQ(a.print({0x01}), a.raw({0x01}));
}

// Entries of another kind keep their row: a Utf8 shows its own text, and the Long shows an empty
// text after its index. A count of 0xFFFF with a single class behind it is a layout that does not
// fit, so it is dumped.
TEST(MemberAttributes, ClassLists) {
    for (const char* name : {"NestMembers", "PermittedSubclasses"}) {
        SCOPED_TRACE(name);
        OneAttribute a(name);
        uint16_t one = a.b.class_named("Outer$One");
        uint16_t text = a.b.utf8("NotAClass");
        uint16_t number = a.b.long_(5);
        EXPECT_EQ(a.print(be({4, one, text, number, 0})), kSix + "  1) " + ref(one, "Outer$One") + "\n" + kSix +
                                                              "  2) " + ref(text, "NotAClass") + "\n" + kSix + "  3) " +
                                                              ref(number, "") + "\n" + kSix + "  4) #0=(null)\n");
        expect_every_prefix_dumped(a, be({2, one, one}));
        EXPECT_EQ(a.print(be({0xFFFF, one})), a.raw(be({0xFFFF, one})));
    }
}

// One rule for the numbered rows of every table krelx alone decodes: the
// level's opening, then the number right-aligned in three columns, as the
// classic LineNumberTable rows ("%3u) "). Eleven rows each, so a one-digit
// and a two-digit number meet.
TEST(MemberAttributes, NumberedRowsRightAlignedInThreeColumns) {
    struct Case {
        const char* attribute;
        std::string level;  // what opens a row's line before its number
        // BootstrapMethods starts at 0 because other pool entries refer to its rows by a
        // zero-based index; the other tables here count from 1.
        int first;          // the first row's number
    };
    const Case cases[] = {
        {"NestMembers", kSix, 1},
        {"PermittedSubclasses", kSix, 1},
        {"ModulePackages", kSix, 1},
        {"RuntimeVisibleAnnotations", kSix, 1},
        {"RuntimeInvisibleTypeAnnotations", kSix, 1},
        {"MethodParameters", kSix, 1},
        {"Record", kSix, 1},
        {"BootstrapMethods", kSix, 0},
        {"ModuleHashes", kTwelve, 1},
        {"RuntimeVisibleParameterAnnotations", kTwelve, 1},
    };
    // The rows run from 1 to 11, or from 0 to 10 for BootstrapMethods, so each table must print
    // both "  9) " and " 10) " with the parentheses in one column.
    constexpr int kRows = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        OneAttribute a(c.attribute);
        // Every case gets the same pool entries although it uses just some of them, which keeps
        // the choice of layout in the two chains below.
        uint16_t cls = a.b.class_named("p/C");
        uint16_t pkg = a.b.package(a.b.utf8("p"));
        uint16_t type = a.b.utf8("Lp/A;");
        uint16_t handle = a.b.method_handle(6, a.b.methodref(cls, a.b.name_and_type("m", "()V")));
        uint16_t module = a.b.module(a.b.utf8("m"));
        const std::string attribute = c.attribute;
        Bytes data;
        // Writes what precedes the rows. The count is one byte for MethodParameters and two bytes
        // elsewhere; ModuleHashes first names an algorithm, for which any Utf8 will do, and the
        // parameter annotations first give the number of parameters, here 1.
        if (attribute == "MethodParameters")
            data.u1(kRows);
        else if (attribute == "ModuleHashes")
            data.u2(type).u2(kRows);
        else if (attribute == "RuntimeVisibleParameterAnnotations")
            data.u1(1).u2(kRows);
        else
            data.u2(kRows);
        // Each row is the smallest its layout allows, with inner counts and lengths of 0. The type
        // annotation uses target type 0x13, which has no target bytes, so the next byte is already
        // the path length. A new attribute in the case list needs a branch here unless its row is
        // one class index.
        for (int k = 0; k < kRows; ++k) {
            if (attribute == "ModulePackages")
                data.u2(pkg);
            else if (attribute == "MethodParameters")
                data.u2(type).u2(0);
            else if (attribute == "Record")
                data.u2(type).u2(type).u2(0);
            else if (attribute == "BootstrapMethods")
                data.u2(handle).u2(0);
            else if (attribute == "ModuleHashes")
                data.u2(module).u2(0);
            else if (attribute == "RuntimeInvisibleTypeAnnotations")
                data.u1(0x13).u1(0).u2(type).u2(0);
            else if (attribute == "RuntimeVisibleAnnotations" || attribute == "RuntimeVisibleParameterAnnotations")
                data.u2(type).u2(0);
            else
                data.u2(cls);
        }
        // The added newline lets the first row be found by the same search as the others.
        // Searching for newline, indentation and number together pins the number to the start of
        // its line.
        const std::string body = "\n" + a.print(data.v);
        for (int k = c.first; k < c.first + kRows; ++k) {
            char number[16];
            std::snprintf(number, sizeof number, "%3d) ", k);
            EXPECT_NE(body.find("\n" + c.level + number), std::string::npos) << number << "\n" << body;
        }
    }
}

// The class index comes first and the method index second, and a method index of 0 means there is
// none. A NameAndType is shown as a Java declaration: the descriptor
// "(I[Ljava/lang/String;J)Ljava/util/List;" with the name "make" becomes "java.util.List make(int,
// java.lang.String[], long)".
TEST(MemberAttributes, EnclosingMethod) {
    OneAttribute a("EnclosingMethod");
    uint16_t outer = a.b.class_named("pkg/Outer");
    uint16_t method = a.b.name_and_type("make", "(I[Ljava/lang/String;J)Ljava/util/List;");
    uint16_t no_args = a.b.name_and_type("run", "()V");
    uint16_t field = a.b.name_and_type("count", "[[I");
    uint16_t text = a.b.utf8("plain");
    // The descriptor index points at an Integer entry. Its text is empty, but the space between
    // type and name is still printed, which is why the expected text is " odd" with a leading
    // space.
    uint16_t bad_descriptor = a.b.name_and_type(a.b.utf8("odd"), a.b.integer(3));
    const std::string cls = kSix + "Class: " + ref(outer, "pkg/Outer") + "\n" + kSix + "Method: ";
    const struct {
        uint16_t method;
        std::string shown;
    } cases[] = {
        {0, "#0 (none)"},
        {method, ref(method, "java.util.List make(int, java.lang.String[], long)")},
        {no_args, ref(no_args, "void run()")},
        {field, ref(field, "int[][] count")},  // not a method descriptor
        {text, ref(text, "plain")},            // another kind: its own text
        {outer, ref(outer, "pkg/Outer")},
        {bad_descriptor, ref(bad_descriptor, " odd")},  // a descriptor naming a number: the empty text
        {a.b.next_slot, ref(a.b.next_slot, "(null)")},
    };
    // The class line is the same in every case, so a bad method reference must not disturb it.
    for (const auto& c : cases) EXPECT_EQ(a.print(be({outer, c.method})), cls + c.shown + "\n");
    EXPECT_EQ(a.print(be({outer, 0, 0xABCD})), cls + "#0 (none)\n") << "bytes after the layout";
    expect_every_prefix_dumped(a, be({outer, method}));
}

TEST(MemberAttributes, MarkersHaveNoBody) {
    for (const char* name : {"Synthetic", "Deprecated"}) {
        SCOPED_TRACE(name);
        OneAttribute a(name);
        EXPECT_EQ(a.print({}), "");
        // Bytes in a marker are shown as the dump, not dropped.
        EXPECT_EQ(a.print({0x01, 0x1B}), a.raw({0x01, 0x1B}));
        // The comparison above would pass if both modes dropped the bytes, so the dump's own text
        // is checked as well.
        EXPECT_NE(a.print({0x01, 0x1B}).find("01 1B"), std::string::npos);
    }
}

// A newline byte alone ends a line, so the CR of a CR LF stays in its line as \x0D. Other bytes
// outside printable ASCII become \xNN, one escape per byte, so U+00E9 gives \xC3\xA9. The
// backslash is doubled to tell a literal one from an escape. The length counts the 27 stored
// bytes, not the characters shown.
TEST(MemberAttributes, SourceDebugExtensionText) {
    OneAttribute a("SourceDebugExtension");
    // Newline, CR LF, tab, ESC, a C1 control (0x9B), the backslash, UTF-8
    // for U+00E9, DEL and a NUL; the last line has no line end.
    std::vector<uint8_t> data =
        Bytes().text("SMAP\nA.kt\r\n\tx\x1b[2J\\y\n\n").u1(0x9B).text("\xc3\xa9").u1(0x7F).u1(0x00).text("~").v;
    EXPECT_EQ(a.print(data), kSix + "Text (length=" + std::to_string(data.size()) + "):\n" + kTwelve + "SMAP\n" +
                                 kTwelve + "A.kt\\x0D\n" + kTwelve + "\\x09x\\x1B[2J\\\\y\n" + kTwelve + "\n" +
                                 kTwelve + "\\x9B\\xC3\\xA9\\x7F\\x00~\n" + kSix + "No line end after the last line\n");
    // A newline at the end closes the last line and does not open an empty one after it. A single
    // newline is one empty line, and empty text has no lines at all, so the note about a missing
    // line end is not printed for it either.
    EXPECT_EQ(a.print({'a', '\n'}), kSix + "Text (length=2):\n" + kTwelve + "a\n");
    EXPECT_EQ(a.print({'\n'}), kSix + "Text (length=1):\n" + kTwelve + "\n");
    EXPECT_EQ(a.print({}), kSix + "Text (length=0):\n");

    // Whatever the bytes, the listing carries printable ASCII and line ends only.
    std::vector<uint8_t> every(256);
    for (size_t i = 0; i < every.size(); ++i) every[i] = static_cast<uint8_t>(i);
    // The test holds whether char is signed or not: a byte from 0x80 up is either negative and
    // fails the lower bound, or above 0x7E and fails the upper one.
    for (char ch : a.print(every)) EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch <= 0x7E)) << int(ch);
}

// A row takes 14 bytes: two pcs, two packed positions and the flags. The line is the upper 22 bits
// of a position and the column the lower 10, so 7 << 10 | 17 is 7185 and reads back as 7:17, and
// 0xFFFFFFFF gives 4194303:1023. The third row's range runs backwards, from 65535 to 1, and is
// printed as stored. Its flags show all nine words, and the bits without a word appear in the
// value alone.
TEST(MemberAttributes, CharacterRangeTable) {
    OneAttribute a("CharacterRangeTable");
    // line << 10 | column: 7:17 and 9:14; 0:0; the largest line with column 1023.
    std::vector<uint8_t> data = Bytes()
                                    .u2(3)
                                    .u2(27)
                                    .u2(35)
                                    .u4(7 << 10 | 17)
                                    .u4(9 << 10 | 14)
                                    .u2(0x0013)
                                    .u2(0)
                                    .u2(0)
                                    .u4(0)
                                    .u4(0)
                                    .u2(0x0000)
                                    .u2(0xFFFF)
                                    .u2(1)
                                    .u4(0xFFFFFFFF)
                                    .u4(1023)
                                    .u2(0xFFFF)
                                    .v;
    EXPECT_EQ(a.print(data),
              kSix + "  1) Pc=27-35, Start=7:17, End=9:14, Flags=statement block flow_target 0x0013\n" + kSix +
                  "  2) Pc=0-0, Start=0:0, End=0:0, Flags=0x0000\n" + kSix +
                  "  3) Pc=65535-1, Start=4194303:1023, End=0:1023, Flags=statement block assignment flow_controller "
                  "flow_target invoke create branch_true branch_false 0xFFFF\n");
    EXPECT_EQ(a.print(be({0})), "");
    expect_every_prefix_dumped(a, data);
}

// Both the pool kinds and the listing options are left at their defaults here, unlike in body_of.
TEST(MemberAttributes, KrelStillDumpsThem) {
    // krel's listing (the classic pool kinds) keeps the dump for every one.
    for (const char* name : {"Module", "ModuleHashes", "NestHost", "NestMembers", "EnclosingMethod", "Deprecated",
                             "SourceDebugExtension", "CharacterRangeTable", "SourceID"}) {
        ClassBuilder b;
        uint16_t n = b.utf8(name);
        uint16_t c = b.class_named("X");
        b.attributes = {AttrSpec{n, be({c, 0}), std::nullopt}};
        ParsedClass parsed(b.build());
        ASSERT_TRUE(parsed);
        std::string s = capture([&](Listing& lst) { print_attribute(lst, parsed.model, parsed->attributes, 0, ""); });
        // The bytes searched for below spell out the class index, so they depend on the pool
        // order: the attribute name takes slot 1, the Utf8 "X" slot 2 and the Class slot 3, which
        // makes the payload 00 03 00 00.
        ASSERT_EQ(c, 3);
        EXPECT_NE(s.find("00000000:  00 03 00 00"), std::string::npos) << name << "\n" << s;
    }
}
