// The attribute layout views (listing/attributes/layouts.h) on attribute
// bytes assembled by hand: each view accepts exactly the byte strings whose
// whole layout lies within the attribute, and yields the rows written.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "class_builder.h"
#include "listing/attributes/layouts.h"

namespace {

// The record only borrows the bytes, so the vector must outlive the record and any rows read
// through it. The name is null because these tests call each view directly and pick none by name.
// An empty vector gives length 0, and its data pointer may then be null, so a view has to test the
// length before it reads.
AttributeRecord record_of(const std::vector<uint8_t>& bytes) {
    return {nullptr, static_cast<uint32_t>(bytes.size()), bytes.data()};
}

// The fields of each row, in layout order.
std::vector<uint32_t> fields(const IndexRow& r) { return {r.index}; }
// Each overload widens its fields to uint32_t, so two-byte and four-byte fields compare against
// the same kind of expected list.
std::vector<uint32_t> fields(const InnerClassRow& r) { return {r.inner_class, r.outer_class, r.inner_name, r.flags}; }
std::vector<uint32_t> fields(const LineNumberRow& r) { return {r.start_pc, r.line}; }
std::vector<uint32_t> fields(const LocalVariableRow& r) { return {r.start_pc, r.length, r.name, r.type, r.slot}; }
std::vector<uint32_t> fields(const MethodParameterRow& r) { return {r.name, r.flags}; }
std::vector<uint32_t> fields(const CharacterRangeRow& r) { return {r.start_pc, r.end_pc, r.start, r.end, r.flags}; }

// Reads a table twice, once by iterating and once by index, and returns the walked rows as plain
// numbers. A new row type needs its own fields overload declared above this template, where
// ordinary lookup finds it.
template <class Row>
std::vector<std::vector<uint32_t>> rows_read(const Rows<Row>& rows) {
    std::vector<std::vector<uint32_t>> out;
    for (Row row : rows) out.push_back(fields(row));
    // Indexed reads name the same rows as the walk.
    for (uint32_t k = 0; k < rows.count; ++k) EXPECT_EQ(fields(rows[k]), out[k]) << "row " << k;
    return out;
}

// One table attribute written by hand that fits, with the rows it holds.
struct TableCase {
    // Shown through SCOPED_TRACE, so a failure inside the shared checks still says which table it
    // came from.
    const char* what;
    // The count comes first, high byte first when it has two bytes, then the rows with nothing
    // after them. The exact fit matters: check_table drops the last byte and raises the count by
    // one, and expects a refusal both times.
    std::vector<uint8_t> bytes;
    std::vector<std::vector<uint32_t>> rows;
};

// The case as written, with a byte after it, one byte short, its count
// raised by one and to the largest count, with no bytes, and with a count 0.
template <class Row>
void check_table(const TableCase& c) {
    SCOPED_TRACE(c.what);
    // The width of the count depends on the row type: one byte for MethodParameterRow, two for the
    // other tables here. The row offset and the count patches below follow from it.
    const size_t count_bytes = count_bytes_of<Row>();
    // The record dies when this lambda returns while the rows live on, so the rows may point into
    // the byte vector but not at the record. A vector whose rows are read afterwards must
    // therefore be a named variable; temporaries are passed only where a refusal is expected.
    auto read = [](const std::vector<uint8_t>& bytes, Rows<Row>& rows) {
        AttributeRecord a = record_of(bytes);
        return read_table(&a, rows);
    };
    // Rewrites the count in a copy and leaves the row bytes alone, so count and content disagree.
    // A two-byte count is stored high byte first: 4 becomes 00 04.
    auto with_count = [&](uint32_t count) {
        std::vector<uint8_t> b = c.bytes;
        if (count_bytes == 1) {
            b[0] = static_cast<uint8_t>(count);
        } else {
            b[0] = static_cast<uint8_t>(count >> 8);
            b[1] = static_cast<uint8_t>(count);
        }
        return b;
    };
    Rows<Row> rows;
    // This stops the function on failure, because the checks after it would read rows that were
    // not filled in.
    ASSERT_TRUE(read(c.bytes, rows));
    // The view points at the attribute's own bytes, directly after the count, and holds no copy of
    // them.
    EXPECT_EQ(rows.first, c.bytes.data() + count_bytes);
    EXPECT_EQ(rows_read(rows), c.rows);

    std::vector<uint8_t> longer = c.bytes;
    // The count alone decides how many rows there are. A spare byte is accepted and ignored, and
    // must not show up as part of a row.
    longer.push_back(0xEE);
    ASSERT_TRUE(read(longer, rows)) << "a byte after the layout";
    EXPECT_EQ(rows_read(rows), c.rows);

    // Without rows the last byte belongs to the count itself, and the "no count" and "half a
    // count" checks below cover that cut.
    if (!c.rows.empty()) {
        std::vector<uint8_t> shorter(c.bytes.begin(), c.bytes.end() - 1);
        EXPECT_FALSE(read(shorter, rows)) << "one byte short";
    }
    const auto count = static_cast<uint32_t>(c.rows.size());
    // For the three index rows, a count of 4 needs 2 + 4 * 2 = 10 bytes where only 8 exist.
    EXPECT_FALSE(read(with_count(count + 1), rows)) << "count raised by one";
    // The largest count asks for far more than is there. For index rows 0xFFFF needs 2 + 131070
    // bytes, and for one-byte method parameters 0xFF needs 1 + 255 * 4 = 1021.
    EXPECT_FALSE(read(with_count(count_bytes == 1 ? 0xFF : 0xFFFF), rows)) << "largest count";
    EXPECT_FALSE(read({}, rows)) << "no count";
    if (count_bytes == 2) {
        EXPECT_FALSE(read({0x00}, rows)) << "half a count";
    }

    // A bare zero count is a complete table. The same rows object held real rows earlier, so a
    // count of 0 here also shows that a successful read replaces the old value.
    std::vector<uint8_t> empty(count_bytes, 0);
    ASSERT_TRUE(read(empty, rows)) << "count 0";
    EXPECT_EQ(rows.count, 0u);
    EXPECT_TRUE(rows_read(rows).empty());
}

}  // namespace

// The value 0x1234 would come out as 0x3412 if the bytes were taken in the wrong order, and 0xFFFF
// must stay 65535 and not turn negative.
TEST(Layouts, IndexTables) {
    // Exceptions, NestMembers, PermittedSubclasses, ModulePackages.
    check_table<IndexRow>({"three", {0x00, 0x03, 0x00, 0x07, 0x12, 0x34, 0xFF, 0xFF}, {{7}, {0x1234}, {0xFFFF}}});
    // Index 0 is an ordinary row value to the view, which does not judge what an index refers to.
    check_table<IndexRow>({"one", {0x00, 0x01, 0x00, 0x00}, {{0}}});
    check_table<IndexRow>({"none", {0x00, 0x00}, {}});
}

TEST(Layouts, InnerClasses) {
    // Two rows of four two-byte fields make 2 + 2 * 8 = 18 bytes. The second row has zero for its
    // outer class and inner name, and both must be passed on as they are.
    check_table<InnerClassRow>({"two",
                                {0x00, 0x02,                                       //
                                 0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x09,   //
                                 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x86, 0x11},  //
                                {{3, 4, 5, 0x0009}, {0x0102, 0, 0, 0x8611}}});
}

TEST(Layouts, LineNumbers) {
    // Three four-byte rows after the count give 14 bytes. The start 0xFFFE checks that a large
    // offset is read as unsigned.
    check_table<LineNumberRow>({"three",
                                {0x00, 0x03, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x04, 0x00, 0x0B, 0xFF, 0xFE, 0x01, 0x00},
                                {{0, 10}, {4, 11}, {0xFFFE, 0x100}}});
}

// Each row takes five two-byte fields, so the second starts at offset 2 + 10 = 12. Its length and
// type are both 8, but its other values differ, which exposes fields read in the wrong order.
TEST(Layouts, LocalVariables) {
    // LocalVariableTable and LocalVariableTypeTable.
    check_table<LocalVariableRow>({"two",
                                   {0x00, 0x02,                                                  //
                                    0x00, 0x00, 0x00, 0x0A, 0x00, 0x05, 0x00, 0x06, 0x00, 0x00,  //
                                    0x00, 0x02, 0x00, 0x08, 0x00, 0x07, 0x00, 0x08, 0x01, 0x01},
                                   {{0, 10, 5, 6, 0}, {2, 8, 7, 8, 0x0101}}});
}

// With a one-byte count the rows begin at offset 1, so their two-byte fields lie at odd offsets
// and have to be read without relying on alignment.
TEST(Layouts, MethodParameters) {
    // Counted by one byte.
    check_table<MethodParameterRow>(
        {"two", {0x02, 0x00, 0x09, 0x00, 0x10, 0x00, 0x00, 0x90, 0x00}, {{9, 0x0010}, {0, 0x9000}}});
}

TEST(Layouts, CharacterRanges) {
    check_table<CharacterRangeRow>({"one",
                                    {0x00, 0x01, 0x00, 0x02, 0x00, 0x07,  //
                                     0x00, 0x00, 0x0C, 0x05,              // line 3, column 5
                                     0x00, 0x00, 0x10, 0x3F,              // line 4, column 63
                                     0x00, 0x11},
                                    {{2, 7, 0x0C05, 0x103F, 0x0011}}});
}

namespace {

// Two lowercase digits per byte without separators, so 2A B1 reads "2ab1". With n at 0 the pointer
// is not touched and the text is empty.
std::string hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

// What a view yields, as one line of named fields; "refused" when it does
// not fit.
std::string nested_text(const Rows<NestedAttribute>& attributes) {
    // Each attribute brings its own leading space, as in " [7 2:abcd]", so an empty list adds
    // nothing to the surrounding text.
    std::string s;
    for (NestedAttribute n : attributes)
        s += " [" + std::to_string(n.name) + " " + std::to_string(n.length) + ":" + hex(n.data, n.length) + "]";
    return s;
}

// Turning the whole view into one string lets a single comparison cover every field as well as the
// refusal. The view points into the caller's bytes, which stay alive for the call.
std::string code_text(const std::vector<uint8_t>& bytes) {
    AttributeRecord a = record_of(bytes);
    CodeView c;
    if (!read_code(&a, c)) return "refused";
    std::string s = "stack=" + std::to_string(c.max_stack) + " locals=" + std::to_string(c.max_locals) +
                    " code=" + hex(c.code, c.code_length) + " exceptions:";
    // An exception prints as start-end>handler/type, so the row 0, 1, 1, 9 gives "0-1>1/9".
    for (ExceptionRow e : c.exceptions)
        s += " " + std::to_string(e.start_pc) + "-" + std::to_string(e.end_pc) + ">" + std::to_string(e.handler_pc) +
             "/" + std::to_string(e.catch_type);
    return s + " attributes:" + nested_text(c.attributes);
}

// Methods differ in size, so the text includes the offset where each one starts, which shows that
// the walk stepped over the arguments before it. A method with two arguments at offset 2 takes 2 +
// 2 + 2 * 2 = 8 bytes, so the next starts at 10.
std::string bootstrap_text(const std::vector<uint8_t>& bytes) {
    AttributeRecord a = record_of(bytes);
    Rows<BootstrapMethodRow> methods;
    if (!read_bootstrap_methods(&a, methods)) return "refused";
    std::string s;
    for (BootstrapMethodRow m : methods) {
        s += "[" + std::to_string(m.start - bytes.data()) + ": " + std::to_string(m.method_handle) + "(";
        for (IndexRow argument : m.arguments) s += " " + std::to_string(argument.index);
        s += ")]";
    }
    return s;
}

// Components carry attributes of varying length, so a wrong step over one component shows up as
// wrong names in the next.
std::string record_text(const std::vector<uint8_t>& bytes) {
    AttributeRecord a = record_of(bytes);
    Rows<RecordComponentRow> components;
    if (!read_record(&a, components)) return "refused";
    std::string s;
    for (RecordComponentRow c : components)
        s += "{" + std::to_string(c.name) + " " + std::to_string(c.descriptor) + nested_text(c.attributes) + "}";
    return s;
}

// As in nested_text, the space goes before each index. An empty list therefore prints as "( )" in
// the module text, where the caller adds " )".
std::string indexes_text(const Rows<IndexRow>& rows) {
    std::string s;
    for (IndexRow row : rows) s += " " + std::to_string(row.index);
    return s;
}

std::string module_text(const std::vector<uint8_t>& bytes) {
    AttributeRecord a = record_of(bytes);
    ModuleView m;
    if (!read_module(&a, m)) return "refused";
    // Numbers print in decimal, so flags written as 0x20 and 0x8000 in the bytes appear as 32 and
    // 32768 in the expected text.
    std::string s =
        std::to_string(m.name) + " " + std::to_string(m.flags) + " " + std::to_string(m.version) + " requires:";
    for (RequiresRow r : m.required)
        s += " " + std::to_string(r.module) + "/" + std::to_string(r.flags) + "/" + std::to_string(r.version);
    // Exports and opens share one row type, so one loop prints both, and the address of the
    // section picks the heading.
    for (const Rows<ExportsRow>* section : {&m.exports, &m.opens}) {
        s += section == &m.exports ? " exports:" : " opens:";
        for (ExportsRow e : *section)
            s += " " + std::to_string(e.package) + "/" + std::to_string(e.flags) + "(" + indexes_text(e.targets) + " )";
    }
    s += " uses:" + indexes_text(m.uses) + " provides:";
    for (ProvidesRow p : m.provides)
        s += " " + std::to_string(p.service) + "(" + indexes_text(p.implementations) + " )";
    return s;
}

std::string hashes_text(const std::vector<uint8_t>& bytes) {
    AttributeRecord a = record_of(bytes);
    ModuleHashesView h;
    if (!read_module_hashes(&a, h)) return "refused";
    std::string s = std::to_string(h.algorithm) + ":";
    // The hash length is not printed on its own; it shows as the number of hex digits, and a hash
    // of length 0 leaves nothing after the equals sign.
    for (ModuleHashRow row : h.hashes) s += " " + std::to_string(row.module) + "=" + hex(row.hash, row.length);
    return s;
}

struct ViewCase {
    const char* what;
    Bytes bytes;
    // The text expected from the view's printing function, or "refused" when the bytes must not be
    // accepted.
    const char* yields;
};

// Taking the printing function as a parameter lets one loop serve each of these views. EXPECT
// keeps going after a mismatch, so one run reports every failing case.
void check_view(std::string (*text)(const std::vector<uint8_t>&), std::initializer_list<ViewCase> cases) {
    for (const ViewCase& c : cases) EXPECT_EQ(text(c.bytes.v), c.yields) << c.what;
}

}  // namespace

TEST(Layouts, Code) {
    // u2 stack, u2 locals, u4 code length, code, exceptions, attributes.
    Bytes code = Bytes().u2(3).u2(2).u4(2).u1(0x2A).u1(0xB1);
    Bytes one_exception = Bytes().u2(1).u2(0).u2(1).u2(1).u2(9);
    // The second attribute has no data, so the whole layout ends with its four-byte length. The
    // "one byte short" case below is cut inside that length.
    Bytes two_attributes = Bytes().u2(2).u2(7).u4(2).u1(0xAB).u1(0xCD).u2(8).u4(0);
    const char* whole = "stack=3 locals=2 code=2ab1 exceptions: 0-1>1/9 attributes: [7 2:abcd] [8 0:]";
    // Cases start from copies of the shared pieces and break one field at a time. In "largest code
    // length" a 32-bit sum of the 8 header bytes and 0xFFFFFFFF would wrap to 7 and seem to fit in
    // the 12 bytes present, so the length check must not wrap.
    check_view(
        code_text,
        {
            {"fits", Bytes(code).raw(one_exception).raw(two_attributes), whole},
            {"a byte after", Bytes(code).raw(one_exception).raw(two_attributes).u1(0), whole},
            {"one byte short", Bytes(code).raw(one_exception).u2(2).u2(7).u4(2).u1(0xAB).u1(0xCD).u2(8).u2(0).u1(0),
             "refused"},
            {"counts 0", Bytes(code).u2(0).u2(0), "stack=3 locals=2 code=2ab1 exceptions: attributes:"},
            {"no code", Bytes().u2(0).u2(0).u4(0).u2(0).u2(0), "stack=0 locals=0 code= exceptions: attributes:"},
            {"header only", Bytes().u2(1).u2(1).u4(0), "refused"},
            {"seven bytes", Bytes().u2(1).u2(1).u2(0).u1(0), "refused"},
            {"no attribute count", Bytes(code).u2(0), "refused"},
            {"half an attribute count", Bytes(code).u2(0).u1(0), "refused"},
            {"code length past the end", Bytes().u2(3).u2(2).u4(5).u1(0x2A).u1(0xB1).u2(0).u2(0), "refused"},
            {"largest code length", Bytes().u2(3).u2(2).u4(0xFFFFFFFF).u2(0).u2(0), "refused"},
            {"exception count raised", Bytes(code).u2(2).u2(0).u2(1).u2(1).u2(9).u2(0), "refused"},
            {"largest exception count", Bytes(code).u2(0xFFFF).u2(0), "refused"},
            {"attribute count raised", Bytes(code).u2(0).u2(3).u2(7).u4(2).u1(0xAB).u1(0xCD).u2(8).u4(0), "refused"},
            {"nested length past the end", Bytes(code).u2(0).u2(1).u2(7).u4(3).u1(0xAB).u1(0xCD), "refused"},
            {"largest nested length", Bytes(code).u2(0).u2(1).u2(7).u4(0xFFFFFFFF).u1(0xAB), "refused"},
            {"nested header cut", Bytes(code).u2(0).u2(1).u2(7).u2(0).u1(0), "refused"},
        });
}

TEST(Layouts, BootstrapMethods) {
    // In "two" the methods cover offsets 2 to 10 and 10 to 14. Because a method's size depends on
    // its argument count, the fit is known only after stepping through them all; "argument count
    // raised" fails solely on the last count.
    check_view(bootstrap_text,
               {
                   {"two", Bytes().u2(2).u2(5).u2(2).u2(6).u2(7).u2(8).u2(0), "[2: 5( 6 7)][10: 8()]"},
                   {"a byte after", Bytes().u2(1).u2(5).u2(1).u2(6).u1(0), "[2: 5( 6)]"},
                   {"one byte short", Bytes().u2(2).u2(5).u2(2).u2(6).u2(7).u2(8).u1(0), "refused"},
                   {"count raised", Bytes().u2(3).u2(5).u2(2).u2(6).u2(7).u2(8).u2(0), "refused"},
                   {"argument count raised", Bytes().u2(2).u2(5).u2(2).u2(6).u2(7).u2(8).u2(1), "refused"},
                   {"largest argument count", Bytes().u2(1).u2(5).u2(0xFFFF).u2(6), "refused"},
                   {"count 0", Bytes().u2(0), ""},
                   {"no count", Bytes(), "refused"},
               });
}

TEST(Layouts, Record) {
    // u2 count; per component u2 name, u2 descriptor, u2 attribute count and
    // the attributes.
    Bytes first = Bytes().u2(1).u2(2).u2(1).u2(9).u4(2).u1(0x78).u1(0x79);
    // Without attributes a component is just six bytes and ends with its attribute count, which is
    // where "one byte short" cuts it.
    Bytes second = Bytes().u2(3).u2(4).u2(0);
    // In "largest nested length" the attribute has 14 bytes in all, and 14 + 0xFFFFFFFF wraps to
    // 13 in 32 bits. A check that adds before it compares would accept it.
    check_view(
        record_text,
        {
            {"two", Bytes().u2(2).raw(first).raw(second), "{1 2 [9 2:7879]}{3 4}"},
            {"a byte after", Bytes().u2(2).raw(first).raw(second).u1(0), "{1 2 [9 2:7879]}{3 4}"},
            {"one byte short", Bytes().u2(2).raw(first).u2(3).u2(4).u1(0), "refused"},
            {"count raised", Bytes().u2(3).raw(first).raw(second), "refused"},
            {"attribute count raised", Bytes().u2(1).u2(1).u2(2).u2(2).u2(9).u4(2).u1(0x78).u1(0x79), "refused"},
            {"nested length past the end", Bytes().u2(1).u2(1).u2(2).u2(1).u2(9).u4(3).u1(0x78).u1(0x79), "refused"},
            {"largest nested length", Bytes().u2(1).u2(1).u2(2).u2(1).u2(9).u4(0xFFFFFFFF), "refused"},
            {"count 0", Bytes().u2(0), ""},
            {"no count", Bytes(), "refused"},
        });
}

TEST(Layouts, Module) {
    // u2 name, u2 flags, u2 version; requires (u2 module, u2 flags, u2
    // version), exports and opens (u2 package, u2 flags, u2 count, targets),
    // uses (u2), provides (u2 service, u2 count, implementations).
    Bytes head = Bytes().u2(14).u2(0x20).u2(0);
    Bytes requires_ = Bytes().u2(1).u2(15).u2(0x8000).u2(16);
    // One package with a single target and one with none, so the second row is found only if the
    // first row's target list is stepped over correctly.
    Bytes exports = Bytes().u2(2).u2(17).u2(0).u2(1).u2(18).u2(19).u2(1).u2(0);
    Bytes opens = Bytes().u2(1).u2(20).u2(0).u2(2).u2(21).u2(22);
    Bytes uses = Bytes().u2(1).u2(23);
    Bytes provides = Bytes().u2(1).u2(24).u2(2).u2(25).u2(26);
    const char* whole =
        "14 32 0 requires: 15/32768/16 exports: 17/0( 18 ) 19/1( ) opens: 20/0( 21 22 ) uses: 23 "
        "provides: 24( 25 26 )";
    // The sections have no offsets of their own: each starts where the one before it ends, so this
    // order is part of the layout.
    Bytes all = Bytes(head).raw(requires_).raw(exports).raw(opens).raw(uses).raw(provides);
    // The last byte is the low half of implementation 26, so the cut lands in the innermost list
    // of the last section.
    std::vector<uint8_t> short_by_one(all.v.begin(), all.v.end() - 1);
    // The four zero counts in "no provides count" stand for requires, exports, opens and uses,
    // which leaves the fifth count absent. Even an empty section must have its count.
    check_view(
        module_text,
        {
            {"fits", all, whole},
            {"a byte after", Bytes(all).u1(0), whole},
            {"one byte short", Bytes().raw(short_by_one), "refused"},
            {"requires count raised", Bytes(head).u2(2).u2(15).u2(0x8000).u2(16), "refused"},
            {"target count raised", Bytes(head).raw(requires_).u2(1).u2(17).u2(0).u2(0xFFFF).u2(18), "refused"},
            {"provides count raised",
             Bytes(head).raw(requires_).raw(exports).raw(opens).raw(uses).u2(2).u2(24).u2(2).u2(25).u2(26), "refused"},
            {"implementations raised", Bytes(head).u2(0).u2(0).u2(0).u2(0).u2(1).u2(24).u2(2).u2(25), "refused"},
            {"counts 0", Bytes(head).u2(0).u2(0).u2(0).u2(0).u2(0),
             "14 32 0 requires: exports: opens: uses: provides:"},
            {"no provides count", Bytes(head).u2(0).u2(0).u2(0).u2(0), "refused"},
            {"head only", Bytes(head), "refused"},
            {"five bytes", Bytes().u2(14).u2(0).u1(0), "refused"},
        });
}

TEST(Layouts, ModuleHashes) {
    // A row is as long as its hash, so the second row of "two" starts only after the two hash
    // bytes of the first. "count raised" promises a second row where the bytes end.
    check_view(hashes_text, {
                                {"two", Bytes().u2(5).u2(2).u2(6).u2(2).u1(0xAB).u1(0xCD).u2(7).u2(0), "5: 6=abcd 7="},
                                {"a byte after", Bytes().u2(5).u2(1).u2(6).u2(1).u1(0xAB).u1(0), "5: 6=ab"},
                                {"one byte short", Bytes().u2(5).u2(1).u2(6).u2(2).u1(0xAB), "refused"},
                                {"count raised", Bytes().u2(5).u2(2).u2(6).u2(1).u1(0xAB), "refused"},
                                {"hash length past the end", Bytes().u2(5).u2(1).u2(6).u2(0xFFFF).u1(0xAB), "refused"},
                                {"count 0", Bytes().u2(5).u2(0), "5:"},
                                {"no count", Bytes().u2(5), "refused"},
                            });
}

TEST(Layouts, FixedSizeAttributes) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool single;     // read_single: two bytes at least
        bool enclosing;  // read_enclosing_method: four at least
    };
    // The sizes run from 0 to 5 bytes, so both limits, 2 and 4, are tried from below, exactly and
    // from above.
    const Case cases[] = {
        {{}, false, false},
        {{0x01}, false, false},
        {{0x01, 0x02}, true, false},
        {{0x01, 0x02, 0x03}, true, false},
        {{0x01, 0x02, 0x03, 0x04}, true, true},
        {{0x01, 0x02, 0x03, 0x04, 0x05}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        AttributeRecord a = record_of(c.bytes);
        uint32_t value = 0;
        ASSERT_EQ(read_single(&a, value), c.single);
        if (c.single) {
            EXPECT_EQ(value, 0x0102u);
        }
        EnclosingMethodView view{};
        // The same bytes go through both views: with two or three bytes the single index is
        // accepted while the enclosing method, which needs two indexes, is refused.
        ASSERT_EQ(read_enclosing_method(&a, view), c.enclosing);
        if (c.enclosing) {
            EXPECT_EQ(view.class_index, 0x0102u);
            EXPECT_EQ(view.method, 0x0304u);
        }
    }
}
