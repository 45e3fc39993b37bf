// The reference texts of pool operands, on pools assembled by hand.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "class_builder.h"
#include "listing/listing.h"
#include "test_support.h"

namespace {

// One row of a table test: the label printed on failure, the pool index to format and the full
// text expected for it.
struct RefCase {
    const char* what;
    // Wider than a pool index and signed, so that rows can pass -1, INT32_MIN and pool_count.
    int32_t index;
    // Being a std::string, it makes EXPECT_EQ compare characters; two char pointers would be
    // compared by address.
    std::string expected;
};

// All rows share one Listing, whose buffer is overwritten by the next formatted reference. That
// works because each result is compared before the following call.
void expect_refs(const ClassModel* model, const std::vector<RefCase>& cases) {
    Listing lst;
    for (const RefCase& c : cases) EXPECT_EQ(format_pool_ref(lst, c.index, model), c.expected) << c.what;
}

}  // namespace

// Covers entries that need no NameAndType, together with indexes that yield an empty text: 0,
// negative ones, pool_count and an entry that is itself a NameAndType.
TEST(PoolRef, ConstantsClassesAndStrings) {
    ClassBuilder b;
    uint16_t object = b.utf8("java/lang/Object");
    uint16_t minus_one = b.integer(-1);
    uint16_t max_int = b.integer(INT32_MAX);
    uint16_t min_int = b.integer(INT32_MIN);
    uint16_t zero = b.integer(0);
    uint16_t half = b.float_(0.5f);
    // In 64 bits -5 is 0xFFFFFFFFFFFFFFFB. Its upper half, 0xFFFFFFFF, sits in the second slot,
    // and so minus_five + 1 formats as the Integer -1.
    uint16_t minus_five = b.long_(-5);
    uint16_t min_long = b.long_(INT64_MIN);
    uint16_t one = b.double_(1.0);
    uint16_t string_class = b.class_named("java/lang/String");
    // Class references only turn slashes into dots; the "[L...;" form stays, unlike field and
    // method descriptors, which are written out as Java types.
    uint16_t string_array = b.class_named("[Ljava/lang/String;");
    uint16_t int_array = b.class_named("[I");
    uint16_t slashed = b.string(b.utf8("a/b"));
    // The stored text holds real quotes, a percent sequence and a backslash followed by "n". All
    // must come out unchanged, so the text must not serve as a format string.
    uint16_t quoted = b.string(b.utf8("say \"%s\"\\n"));
    uint16_t nat = b.name_and_type("f", "I");
    b.this_class = b.class_(object);
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    // Slot 0 is not an entry, so the last slot is pool_count - 1 and this value is the first index
    // past the pool.
    int32_t count = c->pool_count;
    expect_refs(c.model, {
                             {"index 0", 0, ""},
                             {"index pool_count", count, ""},
                             {"negative index", -1, ""},
                             {"most negative index", INT32_MIN, ""},
                             {"NameAndType", nat, ""},
                             {"Utf8 keeps its slashes", object, "java/lang/Object"},
                             {"Integer -1", minus_one, "{INTEGER: -1}"},
                             {"largest Integer", max_int, "{INTEGER: 2147483647}"},
                             {"most negative Integer", min_int, "{INTEGER: -2147483648}"},
                             {"Integer 0", zero, "{INTEGER: 0}"},
                             {"Float 0.5", half, "{FLOAT: 0.5}"},
                             {"Long -5", minus_five, "{LONG: -5}"},
                             {"second slot of a Long is an Integer", minus_five + 1, "{INTEGER: -1}"},
                             {"most negative Long", min_long, "{LONG: -9223372036854775808}"},
                             {"Double 1.0", one, "{DOUBLE: 1}"},
                             {"Class", string_class, "{CLASS: java.lang.String}"},
                             {"array Class", string_array, "{CLASS: [Ljava.lang.String;}"},
                             {"primitive array Class", int_array, "{CLASS: [I}"},
                             {"String keeps its slashes", slashed, "{STRING: \"a/b\"}"},
                             {"String is not escaped", quoted, "{STRING: \"say \"%s\"\\n\"}"},
                         });
}

TEST(PoolRef, Utf8IsTheEntrysOwnText) {
    Listing lst;
    ClassBuilder b;
    uint16_t u = b.utf8("pkg/Name");
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    // Both sides are pointers, so this compares addresses: the result must be the entry's own text
    // and not a copy in the Listing's buffer.
    EXPECT_EQ(format_pool_ref(lst, u, c.model), c->pool[u].value);
}

// Fields read as type, class and name; methods put the return type first and the parameters in
// brackets. The rows from "m" on, apart from "mix" and "p", have malformed descriptors and pin
// what is printed for them.
TEST(PoolRef, FieldsAndMethods) {
    ClassBuilder b;
    uint16_t system = b.class_named("java/lang/System");
    uint16_t stream = b.class_named("java/io/PrintStream");
    uint16_t math = b.class_named("java/lang/Math");
    uint16_t hello = b.class_named("Hello");
    uint16_t cls = b.class_named("Cls");
    uint16_t list = b.class_named("java/util/List");
    uint16_t out = b.fieldref(system, b.name_and_type("out", "Ljava/io/PrintStream;"));
    uint16_t grid = b.fieldref(cls, b.name_and_type("grid", "[[J"));
    uint16_t println = b.methodref(stream, b.name_and_type("println", "(Ljava/lang/String;)V"));
    uint16_t max = b.methodref(math, b.name_and_type("max", "(II)I"));
    uint16_t main = b.methodref(hello, b.name_and_type("main", "([Ljava/lang/String;)V"));
    uint16_t init = b.methodref(cls, b.name_and_type("<init>", "()V"));
    uint16_t size = b.interface_methodref(list, b.name_and_type("size", "()I"));
    uint16_t get = b.interface_methodref(list, b.name_and_type("get", "(I)Ljava/lang/Object;"));
    // Without ")" there is no return type and without "(" no parameters, so two spaces follow
    // "METHOD:" and the brackets are empty.
    uint16_t bare = b.methodref(cls, b.name_and_type("m", "V"));
    // Exercises the parameter separators: "[[I" gives int[][], "J" long, the two class types their
    // dotted names, "Z" boolean, and "[B" after the ")" the return type byte[].
    uint16_t mixed = b.methodref(cls, b.name_and_type("mix", "([[IJLjava/util/Map$Entry;[Ljava/lang/String;Z)[B"));
    uint16_t percent = b.methodref(cls, b.name_and_type("p", "(L%s%n;)V"));
    // The missing ")" leaves the return type empty, but the parameter is still printed up to the
    // end of the descriptor.
    uint16_t unclosed = b.methodref(cls, b.name_and_type("u", "(Ljava/lang/String"));
    // The return type is found from the ")" alone, so it is still void although the parameter list
    // never opened.
    uint16_t no_open = b.methodref(cls, b.name_and_type("n", "I)V"));
    uint16_t reopened = b.methodref(cls, b.name_and_type("r", "(I(J)V"));
    uint16_t empty_then_open = b.methodref(cls, b.name_and_type("e", "(()V"));
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    expect_refs(
        c.model,
        {
            {"field", out, "{FIELD: java.io.PrintStream java.lang.System.out}"},
            {"array field", grid, "{FIELD: long[][] Cls.grid}"},
            {"println", println, "{METHOD: void java.io.PrintStream.println(java.lang.String)}"},
            {"two parameters", max, "{METHOD: int java.lang.Math.max(int, int)}"},
            {"array parameter", main, "{METHOD: void Hello.main(java.lang.String[])}"},
            {"no parameters", init, "{METHOD: void Cls.<init>()}"},
            {"interface method", size, "{METHOD: int java.util.List.size()}"},
            {"interface method with return class", get, "{METHOD: java.lang.Object java.util.List.get(int)}"},
            {"neither bracket", bare, "{METHOD:  Cls.m()}"},
            {"mixed parameters", mixed,
             "{METHOD: byte[] Cls.mix(int[][], long, java.util.Map$Entry, java.lang.String[], "
             "boolean)}"},
            {"percent sign is plain text", percent, "{METHOD: void Cls.p(%s%n)}"},
            {"class parameter without ';' runs to the end", unclosed, "{METHOD:  Cls.u(java.lang.String)}"},
            {"no '(' gives no parameters", no_open, "{METHOD: void Cls.n()}"},
            {"a second '(' opens the list again without a separator", reopened, "{METHOD: void Cls.r(intlong)}"},
            {"'(' followed by '(' reads the rest as a class name", empty_then_open, "{METHOD: void Cls.e(()V)}"},
        });
}

// The returned pointer refers to a buffer in the Listing that is reused, so a caller that needs
// two references at once must copy the first.
TEST(PoolRef, EachCallReplacesTheLastText) {
    Listing lst;
    ClassBuilder b;
    uint16_t i = b.integer(7);
    uint16_t k = b.class_named("a/B");
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    const char* first = format_pool_ref(lst, i, c.model);
    EXPECT_STREQ(first, "{INTEGER: 7}");
    const char* second = format_pool_ref(lst, k, c.model);
    // Compares addresses, not texts; the check after it reads the new text through the old
    // pointer.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "{CLASS: a.B}");
}

// Indexes and texts that a malformed file can put anywhere: nothing outside
// the pool is read, absent texts show "(null)", numbers show nothing.
TEST(PoolRef, MalformedReferences) {
    ClassBuilder b;
    uint16_t cls = b.class_named("Cls");
    uint16_t number = b.integer(0x41424344);
    uint16_t big = b.long_(0x4142434445464748);
    uint16_t class_of_number = b.class_(number);
    // This Class takes next_slot, the Utf8 "later" the slot after it and the String the third, so
    // + 2 names the String. Adding an entry between these calls would break the sum.
    uint16_t class_of_later_string = b.class_(static_cast<uint16_t>(b.next_slot + 2));
    b.string(b.utf8("later"));
    uint16_t string_of_number = b.string(number);
    uint16_t nat_number_descriptor = b.name_and_type(b.utf8("f"), number);
    uint16_t nat_long_descriptor = b.name_and_type(b.utf8("m"), big);
    uint16_t nat_number_name = b.name_and_type(number, b.utf8("I"));
    uint16_t method_class_zero = b.methodref(0, b.name_and_type("m", "()V"));
    // The Class entry stands where a NameAndType belongs: its text "Cls" appears as the member
    // name, and the descriptor is "(null)".
    uint16_t field_nat_is_class = b.fieldref(cls, cls);
    uint16_t method_nat_is_class = b.interface_methodref(cls, cls);
    uint16_t field_number_descriptor = b.fieldref(cls, nat_number_descriptor);
    uint16_t method_long_descriptor = b.methodref(cls, nat_long_descriptor);
    // Both the class and the name lead to an Integer and print as nothing, which leaves only the
    // dot between them; the descriptor "I" still gives int.
    uint16_t field_number_name = b.fieldref(number, nat_number_name);
    // The last three entries name the slot just past the pool.
    uint16_t past = static_cast<uint16_t>(b.next_slot + 3);
    // These last three calls must use existing entries only. A nested call that added a Utf8 would
    // take a slot of its own and move the end of the pool beyond the precomputed index.
    uint16_t field_class_past = b.fieldref(past, nat_number_name);
    uint16_t field_nat_past = b.fieldref(cls, past);
    uint16_t method_nat_past = b.methodref(cls, 0xFFFF);
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    // Guards that arithmetic: if the sum were off, the rows for pool_count would test some other
    // slot without notice.
    ASSERT_EQ(c->pool_count, past);
    expect_refs(c.model, {
                             {"Class naming an Integer", class_of_number, "{CLASS: }"},
                             {"Class naming a later slot", class_of_later_string, "{CLASS: (null)}"},
                             {"String naming an Integer", string_of_number, "{STRING: \"\"}"},
                             {"field class index at pool_count", field_class_past, "{FIELD: int (null).}"},
                             {"field NameAndType index at pool_count", field_nat_past, "{FIELD: (null) Cls.(null)}"},
                             {"method NameAndType index 0xFFFF", method_nat_past, "{METHOD: (null) Cls.(null)()}"},
                             {"method class index 0", method_class_zero, "{METHOD: void (null).m()}"},
                             {"field NameAndType is a Class", field_nat_is_class, "{FIELD: (null) Cls.Cls}"},
                             {"method NameAndType is a Class", method_nat_is_class, "{METHOD: (null) Cls.Cls()}"},
                             {"field descriptor is an Integer", field_number_descriptor, "{FIELD:  Cls.f}"},
                             {"method descriptor is a Long", method_long_descriptor, "{METHOD:  Cls.m()}"},
                             {"class and name are Integers", field_number_name, "{FIELD: int .}"},
                         });
}

// The reference buffer holds 4095 characters; longer texts are cut there.
TEST(PoolRef, LongTextsAreCutAtTheBufferLimit) {
    // The slash at position 10 shows that the cut does not disturb the conversion: it becomes a
    // dot in the Class text and stays in the String text.
    Listing lst;
    std::string long_name(5000, 'a');
    long_name[10] = '/';
    std::string long_param = "L" + std::string(3000, 'p') + ";";
    ClassBuilder b;
    uint16_t cls = b.class_named(long_name);
    uint16_t text = b.utf8(long_name);
    uint16_t str = b.string(text);
    uint16_t m = b.methodref(b.class_named("C"), b.name_and_type("m", "(" + long_param + long_param + ")V"));
    ParsedClass c(b.build());
    ASSERT_TRUE(c);

    std::string dotted = long_name;
    dotted[10] = '.';
    // The prefix takes 8 characters, leaving 4087 for the name; the closing brace is lost with the
    // rest.
    EXPECT_EQ(format_pool_ref(lst, cls, c.model), ("{CLASS: " + dotted).substr(0, 4095));
    EXPECT_EQ(format_pool_ref(lst, str, c.model), ("{STRING: \"" + long_name).substr(0, 4095));
    // The opening, the first parameter and the separator take 18 + 3000 + 2 = 3020 characters, so
    // the cut falls 1075 characters into the second parameter.
    std::string method = "{METHOD: void C.m(" + std::string(3000, 'p') + ", " + std::string(3000, 'p');
    EXPECT_EQ(format_pool_ref(lst, m, c.model), method.substr(0, 4095));
    // A Utf8 entry is its own text, not the buffer, and is not cut.
    EXPECT_EQ(std::strlen(format_pool_ref(lst, text, c.model)), 5000u);
}
