// What the parser accepts and refuses, and the model it builds.
#include <gtest/gtest.h>

#include <cstring>

#include "class_builder.h"
#include "classfile/parser.h"
#include "test_support.h"

namespace {

// A small valid class: Hello extends java/lang/Object.
ClassBuilder hello() {
    // The two classes fill slots 1 to 4, so the next entry added gets slot 5. Tests that read
    // pool[5] or set a pool count of 6 rely on this, and a further entry here would shift them.
    ClassBuilder b;
    b.this_class = b.class_named("Hello");
    b.super_class = b.class_named("java/lang/Object");
    return b;
}

// For tests that need only the verdict. The ParsedClass is a temporary, so a test that looks into
// the model keeps one of its own.
bool accepted(const ClassBuilder& b) { return ParsedClass(b.build()).model != nullptr; }

// Takes the bytes by value, so the caller's copy stays intact. The position must lie inside them,
// as it is not checked.
std::vector<uint8_t> with_byte(std::vector<uint8_t> v, size_t at, uint8_t value) {
    v[at] = value;
    return v;
}

}  // namespace

TEST(Parser, RefusesWhatIsNotAClassFile) {
    // A valid class to start from, so that the one byte changed in "wrong magic" is the only
    // reason for a refusal.
    std::vector<uint8_t> good = hello().build();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"only the magic", {0xCA, 0xFE, 0xBA, 0xBE}},
        {"wrong magic", with_byte(good, 3, 0xBF)},
        {"magic of another format", {0x7F, 'E', 'L', 'F', 0, 0, 0, 0, 0, 0, 0, 0}},
        {"cut inside the versions", {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0}},
        {"cut before the pool count", {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 52}},
    };
    for (const Case& c : cases) EXPECT_FALSE(ParsedClass(c.bytes)) << c.what;
    // The three calls cover missing data with a positive length, and good data with a length of
    // zero and below. The length is signed, so -1 must not be read as a very large size.
    EXPECT_EQ(parse_class(nullptr, 10), nullptr);
    EXPECT_EQ(parse_class(good.data(), 0), nullptr);
    EXPECT_EQ(parse_class(good.data(), -1), nullptr);
}

TEST(Parser, RefusesEveryTruncation) {
    // Every proper prefix of a class with every item kind is refused; the whole
    // file is accepted.
    ClassBuilder b = hello();
    uint16_t code = b.utf8("Code");
    uint16_t name = b.utf8("f");
    uint16_t desc = b.utf8("I");
    b.long_(1);
    b.double_(2.0);
    b.integer(3);
    b.float_(4.0f);
    b.string(name);
    uint16_t nat = b.name_and_type(name, desc);
    // Slot 1 need not be a Class entry here, nor need the interfaces below name one: the parser
    // stores these indexes without following them.
    b.fieldref(1, nat);
    b.methodref(1, nat);
    b.interface_methodref(1, nat);
    b.interfaces = {1, 2};
    // Flag 0x0008 makes the field static and 0x0001 leaves the method an instance one, so both
    // kinds of member are cut through.
    b.fields.push_back({0x0008, name, desc, {{code, {1, 2, 3}}}});
    b.methods.push_back({0x0001, name, desc, {{code, {4, 5}}}});
    // The last bytes of the file belong to this attribute. A trailer must not be added, as a cut
    // within it would leave a complete class that is accepted.
    b.attributes.push_back({code, {6}});
    std::vector<uint8_t> whole = b.build();
    // If the whole class were refused, every prefix would be refused too and the loop would prove
    // nothing.
    ASSERT_TRUE(ParsedClass(whole));
    for (size_t n = 0; n < whole.size(); ++n) {
        // Each prefix has a buffer of its own, so a read beyond n leaves the vector and does not
        // quietly find the rest of the class.
        std::vector<uint8_t> prefix(whole.begin(), whole.begin() + static_cast<long>(n));
        EXPECT_FALSE(ParsedClass(prefix)) << "prefix of " << n << " bytes";
    }
}

TEST(Parser, PoolTags) {
    for (int tag = 0; tag < 256; ++tag) {
        ClassBuilder b = hello();
        b.raw_entry(Bytes().u1(static_cast<uint32_t>(tag)).u4(0).u4(0));
        // Tag 2 is left out because the class file format gives it no meaning; 0 and everything
        // from 13 up count as unknown to this parser.
        bool known = tag == 1 || (tag >= 3 && tag <= 12);
        // Known tags consume fewer bytes than the eight given here, so only
        // the unknown ones are checked for refusal.
        if (!known) {
            EXPECT_FALSE(accepted(b)) << "tag " << tag;
        }
    }
    // These tags do exist in newer class files but are refused as well. Both indexes are 1, a
    // valid slot, so that a zero index cannot be the cause of the refusal.
    for (int tag : {15, 16, 17, 18, 19, 20}) {
        ClassBuilder b = hello();
        b.raw_entry(Bytes().u1(static_cast<uint32_t>(tag)).u2(1).u2(1));
        EXPECT_FALSE(accepted(b)) << "tag " << tag;
    }
}

TEST(Parser, FollowedIndexesMustBeBelowPoolCount) {
    struct Case {
        const char* what;
        // Writes the given index into one place and leaves every other index valid. In spite of
        // its name, past also receives 0 and the last slot.
        void (*damage)(ClassBuilder&, uint16_t past);
    } cases[] = {
        {"this_class", [](ClassBuilder& b, uint16_t past) { b.this_class = past; }},
        {"super_class", [](ClassBuilder& b, uint16_t past) { b.super_class = past; }},
        {"Class name", [](ClassBuilder& b, uint16_t past) { b.class_(past); }},
        {"String text", [](ClassBuilder& b, uint16_t past) { b.string(past); }},
        {"NameAndType name", [](ClassBuilder& b, uint16_t past) { b.name_and_type(past, 1); }},
        {"NameAndType descriptor", [](ClassBuilder& b, uint16_t past) { b.name_and_type(1, past); }},
        {"field name",
         [](ClassBuilder& b, uint16_t past) {
             b.fields.push_back({0, past, 1, {}});
         }},
        {"field descriptor",
         [](ClassBuilder& b, uint16_t past) {
             b.fields.push_back({0, 1, past, {}});
         }},
        {"method name",
         [](ClassBuilder& b, uint16_t past) {
             b.methods.push_back({0, past, 1, {}});
         }},
        {"method descriptor",
         [](ClassBuilder& b, uint16_t past) {
             b.methods.push_back({0, 1, past, {}});
         }},
        {"field attribute name",
         [](ClassBuilder& b, uint16_t past) {
             b.fields.push_back({0, 1, 1, {{past, {}}}});
         }},
        {"method attribute name",
         [](ClassBuilder& b, uint16_t past) {
             b.methods.push_back({0, 1, 1, {{past, {}}}});
         }},
        {"class attribute name",
         [](ClassBuilder& b, uint16_t past) {
             b.attributes.push_back({past, {}});
         }},
    };
    for (const Case& c : cases) {
        // Apply the damage once to learn the pool count it leads to, then
        // with that count (one past the last slot) and with the last slot.
        ClassBuilder probe = hello();
        // The value does not matter yet; only the number of slots that the damage adds does.
        c.damage(probe, 0);
        // Read after the damage, because some rows add an entry: "this_class" leaves the count at
        // 5, while "Class name" raises it to 6.
        uint16_t count = probe.next_slot;
        ClassBuilder past = hello();
        c.damage(past, count);
        ClassBuilder last = hello();
        c.damage(last, static_cast<uint16_t>(count - 1));
        EXPECT_FALSE(accepted(past)) << c.what << " at pool_count";
        // Together with the line above this fixes the limit exactly. Only the range counts, not
        // the kind of entry: for "Class name" the last slot is the added entry itself, which then
        // names itself and is still accepted.
        EXPECT_TRUE(accepted(last)) << c.what << " at the last slot";
    }
}

TEST(Parser, IndexesItDoesNotFollowAreNotChecked) {
    ClassBuilder b = hello();
    b.fieldref(900, 901);
    b.methodref(902, 903);
    b.interface_methodref(904, 905);
    // Both are far beyond the pool, and 65535 is the largest value that an index can hold.
    b.interfaces = {999, 65535};
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    // Slot 5 is the field reference, the first entry after those of hello(); its two indexes are
    // kept as they stood in the file.
    EXPECT_EQ(c->pool[5].first, 900u);
    EXPECT_EQ(c->pool[5].second, 901u);
    EXPECT_STREQ(c->pool[5].value, "");  // a member reference's empty text
}

TEST(Parser, LongAndDoubleTakeTwoSlots) {
    ClassBuilder b = hello();
    uint16_t l = b.long_(-5);
    uint16_t d = b.double_(2.5);
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    // Slot 0, four slots from hello() and two each for the Long and the Double make 9.
    EXPECT_EQ(c->pool_count, 9);
    EXPECT_EQ(c->pool[l].tag, 5);
    // The low word is in first and the high word in second: -5 is 0xFFFFFFFFFFFFFFFB in 64 bits.
    EXPECT_EQ(c->pool[l].first, 0xFFFFFFFBu);
    EXPECT_EQ(c->pool[l].second, 0xFFFFFFFFu);
    // The second slot is an Integer holding the high word.
    EXPECT_EQ(c->pool[l + 1].tag, 3);
    EXPECT_EQ(c->pool[l + 1].first, 0xFFFFFFFFu);
    EXPECT_EQ(c->pool[d].tag, 6);
    // 2.5 is 1.25 times 2, so its exponent field is 1023 + 1 = 0x400 and its fraction starts with
    // 0x4. This gives 0x4004000000000000, with all set bits in the high word.
    EXPECT_EQ(c->pool[d].second, 0x40040000u);
    EXPECT_EQ(c->pool[d].first, 0u);
    EXPECT_EQ(c->pool[d + 1].tag, 3);
    EXPECT_EQ(c->pool[d + 1].first, 0x40040000u);
}

TEST(Parser, LongInTheLastSlotIsRefused) {
    ClassBuilder fits = hello();
    fits.long_(7);  // slots 5 and 6, count 7
    EXPECT_TRUE(accepted(fits));
    ClassBuilder cut = fits;
    // A count of 6 makes slot 5 the last one, which leaves no room for the Long's second half.
    cut.pool_count = 6;  // the Long now stands in the last slot
    EXPECT_FALSE(accepted(cut));
    ClassBuilder dbl = hello();
    dbl.double_(1.0);
    dbl.pool_count = 6;
    EXPECT_FALSE(accepted(dbl));
}

TEST(Parser, SmallPools) {
    ClassBuilder zero;
    zero.pool_count = 0;
    EXPECT_FALSE(accepted(zero)) << "this_class 0 is not below a pool count of 0";
    ClassBuilder one;  // only slot 0: every followed index must be 0
    ParsedClass c(one.build());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->pool_count, 1);
    // Index 0 is accepted as long as it is below the count, and it gives a null name because slot
    // 0 has no text. Code that reads a model has to expect null names.
    EXPECT_EQ(c->this_class_name, nullptr);
    EXPECT_EQ(c->super_class_name, nullptr);
    EXPECT_EQ(c->pool[0].tag, 0);
    EXPECT_EQ(c->pool[0].value, nullptr);
    ClassBuilder one_with_field;
    // The same for members: name, descriptor and attribute name are all 0, and the flags of 0 put
    // the field among the instance fields.
    one_with_field.fields.push_back({0, 0, 0, {{0, {1, 2}}}});
    ParsedClass f(one_with_field.build());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->instance_fields[0].name, nullptr);
    EXPECT_EQ(f->instance_fields[0].attributes[0].name, nullptr);
}

TEST(Parser, ResolutionFollowsSlotOrder) {
    // Slots are resolved once, in rising order, and each takes the value its target has at that
    // moment. Slot 2 names slot 4 too early and stays null; slot 5 names the same slot later and
    // gets the text. The literal 4 and 6 below are slot numbers, so an entry added or moved here
    // would break them.
    ClassBuilder b;
    uint16_t text = b.utf8("pkg/Name");       // 1
    uint16_t early = b.class_(4);             // 2: names a higher Class slot
    uint16_t str = b.string(text);            // 3
    uint16_t later = b.class_(text);          // 4
    uint16_t above = b.class_(later);         // 5: names a lower, resolved Class slot
    uint16_t nat = b.name_and_type(6, text);  // 6: names itself
    b.this_class = later;
    b.super_class = early;
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->pool[early].value, nullptr);
    // These checks compare addresses, since EXPECT_EQ on two char pointers does not look at the
    // characters.
    EXPECT_EQ(c->pool[str].value, c->pool[text].value) << "texts are shared, not copied";
    EXPECT_EQ(c->pool[later].value, c->pool[text].value);
    EXPECT_EQ(c->pool[above].value, c->pool[text].value);
    EXPECT_EQ(c->pool[nat].value, nullptr);
    EXPECT_EQ(c->pool[nat].descriptor, c->pool[text].value);
    EXPECT_STREQ(c->this_class_name, "pkg/Name");
    EXPECT_EQ(c->super_class_name, nullptr);
}

TEST(Parser, Utf8TextsKeepTheirBytes) {
    ClassBuilder b = hello();
    uint16_t empty = b.utf8("");
    // The length has to be given: made from the bare literal, the view would end at the zero byte
    // after "ab".
    uint16_t with_nul = b.utf8(std::string_view("ab\0cd", 5));
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->pool[empty].first, 0u);
    EXPECT_STREQ(c->pool[empty].value, "");
    EXPECT_EQ(c->pool[with_nul].first, 5u);
    // Six bytes are the five of the text and the zero that ends it. A string comparison would stop
    // at the inner zero and miss "cd".
    EXPECT_EQ(std::memcmp(c->pool[with_nul].value, "ab\0cd\0", 6), 0);
}

TEST(Parser, MembersAreSortedStaticFirstInFileOrder) {
    ClassBuilder b = hello();
    uint16_t d = b.utf8("I");
    uint16_t names[6];
    for (int i = 0; i < 6; ++i) names[i] = b.utf8(std::string(1, static_cast<char>('a' + i)));
    // The bit 0x0008 marks a static member, whatever other bits are set: b (0x0008), d (0x0009)
    // and e (0x0018) have it, while a, c and f do not.
    uint16_t flags[6] = {0x0000, 0x0008, 0x0001, 0x0009, 0x0018, 0x0002};
    for (int i = 0; i < 6; ++i) {
        b.fields.push_back({flags[i], names[i], d, {}});
        b.methods.push_back({flags[i], names[i], d, {}});
    }
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    // The counts are settled first because the loop below indexes all four lists up to 2.
    ASSERT_EQ(c->static_field_count, 3);
    ASSERT_EQ(c->instance_field_count, 3);
    ASSERT_EQ(c->static_method_count, 3);
    ASSERT_EQ(c->instance_method_count, 3);
    const char* statics = "bde";
    const char* instances = "acf";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c->static_fields[i].name[0], statics[i]);
        EXPECT_EQ(c->instance_fields[i].name[0], instances[i]);
        EXPECT_EQ(c->static_methods[i]->name[0], statics[i]);
        EXPECT_EQ(c->instance_methods[i]->name[0], instances[i]);
    }
}

TEST(Parser, AttributesAreCopiedWhole) {
    ClassBuilder b = hello();
    uint16_t n = b.utf8("Anything");
    // More than 65535 bytes, so a length cut down to 16 bits would show.
    std::vector<uint8_t> big(70000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    b.attributes.push_back({n, {}});
    b.attributes.push_back({n, big});
    b.methods.push_back({0, n, n, {{n, {9, 8, 7}}, {n, {6}}}});
    b.trailer = Bytes{1, 2, 3};  // bytes after the last attribute are ignored
    std::vector<uint8_t> bytes = b.build();
    ParsedClass c(bytes);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->attribute_count, 2);
    EXPECT_EQ(c->attributes[0].length, 0u);
    EXPECT_EQ(c->attributes[1].length, 70000u);
    EXPECT_EQ(std::memcmp(c->attributes[1].data, big.data(), big.size()), 0);
    MethodRecord* m = c->instance_methods[0];
    ASSERT_EQ(m->attribute_count, 2);
    EXPECT_EQ(m->attributes[0].length, 3u);
    EXPECT_EQ(m->attributes[0].data[2], 7);
    EXPECT_EQ(m->attributes[1].data[0], 6);
    // Nothing refers back to the file's bytes.
    std::fill(bytes.begin(), bytes.end(), 0);
    // Byte 1 of the pattern is 1 * 7 = 7. A model that pointed into the file's bytes would now
    // read 0.
    EXPECT_EQ(c->attributes[1].data[1], 7);
    EXPECT_STREQ(c->this_class_name, "Hello");
}

TEST(Parser, AttributeLengthPastTheEndIsRefused) {
    ClassBuilder b = hello();
    uint16_t n = b.utf8("X");
    // The 3 is the length written into the file, one more than the two bytes that follow it, and
    // nothing comes after them.
    b.attributes.push_back({n, {1, 2}, 3});
    EXPECT_FALSE(accepted(b));
    // The largest length: read as signed it would be -1, and added to a 32-bit position it would
    // wrap to a smaller one. It has to be refused all the same.
    b.attributes[0].length = 0xFFFFFFFF;
    EXPECT_FALSE(accepted(b));
}

TEST(Parser, LargeCountsAreUnsigned) {
    // 40000 empty attributes: a count with its top bit set is just a count.
    ClassBuilder b = hello();
    uint16_t n = b.utf8("Synthetic");
    b.attributes.assign(40000, AttrSpec{n, {}});
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->attribute_count, 40000);
    EXPECT_EQ(c->attributes[39999].name, c->pool[n].value);
    // The same count with one attribute missing is a truncated file.
    std::vector<uint8_t> bytes = b.build();
    // An attribute without data takes 6 bytes, two for its name and four for its length, so this
    // removes exactly the last one.
    bytes.resize(bytes.size() - 6);
    EXPECT_FALSE(ParsedClass(bytes));
}

TEST(Parser, AnyVersionIsAccepted) {
    for (uint16_t v : {0, 45, 52, 61, 65535}) {
        ClassBuilder b = hello();
        b.major_version = v;
        // For each version the minor number differs from the major one, so a parser that mixed up
        // the two would fail.
        b.minor_version = static_cast<uint16_t>(65535 - v);
        ParsedClass c(b.build());
        ASSERT_TRUE(c) << v;
        EXPECT_EQ(c->major_version, v);
        EXPECT_EQ(c->minor_version, 65535 - v);
    }
}

TEST(Parser, BlockSizeDoesNotDependOnTheTrailer) {
    ClassBuilder b = hello();
    uint16_t n = b.utf8("X");
    b.fields.push_back({0, n, n, {{n, {1}}, {n, {2, 3, 4}}}});
    b.methods.push_back({8, n, n, {{n, {5, 6, 7, 8, 9}}}});
    // Each build() gives a temporary that lives until the end of this statement, long enough for
    // the call; both hold the same bytes.
    size_t size = class_block_size(b.build().data(), static_cast<int32_t>(b.build().size()));
    // Two sizes of 0 would also be equal below, so the comparison means something only once this
    // holds.
    EXPECT_GT(size, 0u);
    b.trailer = Bytes{0, 0, 0, 0};
    std::vector<uint8_t> with_trailer = b.build();
    EXPECT_EQ(class_block_size(with_trailer.data(), static_cast<int32_t>(with_trailer.size())), size);
}
