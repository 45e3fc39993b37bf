// The layouts of the attributes that the listing decodes, each declared once:
// a reader that checks the whole layout against the attribute's `length`
// and, when it fits, fills a view whose rows read as named fields.
//
// Every reader computes its sizes in 64 bits, so no count or length can
// wrap, and reads nothing before it is known to lie within the bytes. It
// returns false when any part of the layout does not fit; the view is then
// not to be used (the decoders dump such an attribute raw, the declarations
// view shows it as malformed). Bytes after the layout are ignored.
//
// A view holds pointers into the attribute's bytes and reads each row when
// it is reached: no copy, nothing allocated. Rows<Row> is a counted sequence
// of rows. A row of fixed size has kBytes (and kCountBytes, the size of the
// count before its table: 2 unless it says 1); a row of varying size reads
// where the next one starts (`next`) as it reads itself.
#pragma once

#include <cstdint>

#include "classfile/model.h"
#include "classfile/reader.h"

template <class Row>
concept FixedRow = requires {
    Row::kBytes;
};

template <class Row>
struct Rows {
    const uint8_t* first = nullptr;  // the first row
    uint32_t count = 0;

    struct iterator {
        const uint8_t* p;
        uint32_t left;
        Row operator*() const { return Row::read(p); }
        iterator& operator++() {
            --left;
            if constexpr (FixedRow<Row>) {
                p += Row::kBytes;
            } else if (left > 0) {
                p = Row::read(p).next;
            }
            return *this;
        }
        bool operator==(const iterator& o) const { return left == o.left; }
    };
    iterator begin() const { return {first, count}; }
    iterator end() const { return {first, 0}; }

    // Row k (k < count) of a table of fixed-size rows.
    Row operator[](uint32_t k) const requires FixedRow<Row> {
        return Row::read(first + static_cast<size_t>(Row::kBytes) * k);
    }
};

// The count at `pos` and the rows it counts lie within `size` bytes: true,
// with `rows` filled and `pos` past the last row.
template <class Row>
bool read_counted(const uint8_t* data, uint64_t size, uint64_t& pos, Rows<Row>& rows);

// A table of a whole attribute: the count at offset 0 and its rows.
template <class Row>
bool read_table(const AttributeRecord* a, Rows<Row>& rows) {
    uint64_t pos = 0;
    return read_counted(a->data, a->length, pos, rows);
}

// The fixed-size rows.

// One u2 pool index: Exceptions, NestMembers, PermittedSubclasses,
// ModulePackages, a module's targets, uses and implementations, a bootstrap
// method's arguments.
struct IndexRow {
    static constexpr uint32_t kBytes = 2;
    uint32_t index;
    static IndexRow read(const uint8_t* p) { return {u2_at(p)}; }
};

// InnerClasses.
struct InnerClassRow {
    static constexpr uint32_t kBytes = 8;
    uint32_t inner_class;
    uint32_t outer_class;
    uint32_t inner_name;
    uint16_t flags;
    static InnerClassRow read(const uint8_t* p) {
        return {u2_at(p), u2_at(p + 2), u2_at(p + 4), static_cast<uint16_t>(u2_at(p + 6))};
    }
};

// LineNumberTable.
struct LineNumberRow {
    static constexpr uint32_t kBytes = 4;
    uint32_t start_pc;
    uint32_t line;
    static LineNumberRow read(const uint8_t* p) { return {u2_at(p), u2_at(p + 2)}; }
};

// LocalVariableTable and LocalVariableTypeTable: `type` is the descriptor
// of the one, the signature of the other.
struct LocalVariableRow {
    static constexpr uint32_t kBytes = 10;
    uint32_t start_pc;
    uint32_t length;
    uint32_t name;
    uint32_t type;
    uint32_t slot;
    static LocalVariableRow read(const uint8_t* p) {
        return {u2_at(p), u2_at(p + 2), u2_at(p + 4), u2_at(p + 6), u2_at(p + 8)};
    }
};

// MethodParameters, counted by a u1.
struct MethodParameterRow {
    static constexpr uint32_t kBytes = 4;
    static constexpr uint32_t kCountBytes = 1;
    uint32_t name;
    uint16_t flags;
    static MethodParameterRow read(const uint8_t* p) { return {u2_at(p), static_cast<uint16_t>(u2_at(p + 2))}; }
};

// CharacterRangeTable: the character positions as stored, line << 10 |
// column.
struct CharacterRangeRow {
    static constexpr uint32_t kBytes = 14;
    uint32_t start_pc;
    uint32_t end_pc;
    uint32_t start;
    uint32_t end;
    uint16_t flags;
    static CharacterRangeRow read(const uint8_t* p) {
        return {u2_at(p), u2_at(p + 2), u4_at(p + 4), u4_at(p + 8), static_cast<uint16_t>(u2_at(p + 12))};
    }
};

// The exception table of a Code attribute.
struct ExceptionRow {
    static constexpr uint32_t kBytes = 8;
    uint32_t start_pc;
    uint32_t end_pc;
    uint32_t handler_pc;
    uint32_t catch_type;
    static ExceptionRow read(const uint8_t* p) { return {u2_at(p), u2_at(p + 2), u2_at(p + 4), u2_at(p + 6)}; }
};

// A requires directive of Module.
struct RequiresRow {
    static constexpr uint32_t kBytes = 6;
    uint32_t module;
    uint16_t flags;
    uint32_t version;
    static RequiresRow read(const uint8_t* p) { return {u2_at(p), static_cast<uint16_t>(u2_at(p + 2)), u2_at(p + 4)}; }
};

// The rows of varying size. Each has `fits`, which steps `pos` over one row
// when it lies within `size` bytes, and `read`, for a row known to fit.

// The rows that are `Head` bytes, the last two of them a count, and that
// many u2 indexes: a bootstrap method, an exports or opens, a provides.
template <uint32_t Head>
bool indexes_fit(const uint8_t* data, uint64_t size, uint64_t& pos) {
    if (pos + Head > size) return false;
    pos += Head + 2 * static_cast<uint64_t>(u2_at(data + pos + Head - 2));
    return pos <= size;
}
template <uint32_t Head>
Rows<IndexRow> indexes_after(const uint8_t* p) {
    return {p + Head, u2_at(p + Head - 2)};
}
inline const uint8_t* end_of(const Rows<IndexRow>& indexes) {
    return indexes.first + static_cast<size_t>(IndexRow::kBytes) * indexes.count;
}

// An attribute nested in another (Code's, a record component's): the 6-byte
// header and its `length` bytes. nested_record makes the record that
// print_attribute takes of it.
struct NestedAttribute {
    uint32_t name;
    uint32_t length;
    const uint8_t* data;
    const uint8_t* next;
    static NestedAttribute read(const uint8_t* p) {
        uint32_t length = u4_at(p + 2);
        return {u2_at(p), length, p + 6, p + 6 + static_cast<size_t>(length)};
    }
    static bool fits(const uint8_t* data, uint64_t size, uint64_t& pos) {
        if (pos + 6 > size) return false;
        pos += 6 + static_cast<uint64_t>(u4_at(data + pos + 2));
        return pos <= size;
    }
};
AttributeRecord nested_record(const ClassModel* model, const NestedAttribute& nested);

// A bootstrap method: its method handle and arguments. `start` is where it
// starts (the diff form's index keeps it).
struct BootstrapMethodRow {
    const uint8_t* start;
    uint32_t method_handle;
    Rows<IndexRow> arguments;
    const uint8_t* next;
    static BootstrapMethodRow read(const uint8_t* p) {
        Rows<IndexRow> arguments = indexes_after<4>(p);
        return {p, u2_at(p), arguments, end_of(arguments)};
    }
    static bool fits(const uint8_t* data, uint64_t size, uint64_t& pos) { return indexes_fit<4>(data, size, pos); }
};

// A record component: its name, descriptor and attributes.
struct RecordComponentRow {
    uint32_t name;
    uint32_t descriptor;
    Rows<NestedAttribute> attributes;
    const uint8_t* next;
    static RecordComponentRow read(const uint8_t* p) {
        RecordComponentRow row{u2_at(p), u2_at(p + 2), {p + 6, u2_at(p + 4)}, p + 6};
        for (NestedAttribute nested : row.attributes) row.next = nested.next;
        return row;
    }
    static bool fits(const uint8_t* data, uint64_t size, uint64_t& pos) {
        if (pos + 6 > size) return false;
        uint32_t count = u2_at(data + pos + 4);
        pos += 6;
        for (uint32_t i = 0; i < count; ++i)
            if (!NestedAttribute::fits(data, size, pos)) return false;
        return true;
    }
};

// An exports or opens directive of Module: the package, flags and target
// modules.
struct ExportsRow {
    uint32_t package;
    uint16_t flags;
    Rows<IndexRow> targets;
    const uint8_t* next;
    static ExportsRow read(const uint8_t* p) {
        Rows<IndexRow> targets = indexes_after<6>(p);
        return {u2_at(p), static_cast<uint16_t>(u2_at(p + 2)), targets, end_of(targets)};
    }
    static bool fits(const uint8_t* data, uint64_t size, uint64_t& pos) { return indexes_fit<6>(data, size, pos); }
};

// A provides directive of Module: the service and its implementations.
struct ProvidesRow {
    uint32_t service;
    Rows<IndexRow> implementations;
    const uint8_t* next;
    static ProvidesRow read(const uint8_t* p) {
        Rows<IndexRow> implementations = indexes_after<4>(p);
        return {u2_at(p), implementations, end_of(implementations)};
    }
    static bool fits(const uint8_t* data, uint64_t size, uint64_t& pos) { return indexes_fit<4>(data, size, pos); }
};

// A module's hash in ModuleHashes.
struct ModuleHashRow {
    uint32_t module;
    uint32_t length;
    const uint8_t* hash;
    const uint8_t* next;
    static ModuleHashRow read(const uint8_t* p) {
        uint32_t length = u2_at(p + 2);
        return {u2_at(p), length, p + 4, p + 4 + static_cast<size_t>(length)};
    }
    static bool fits(const uint8_t* data, uint64_t size, uint64_t& pos) {
        if (pos + 4 > size) return false;
        pos += 4 + static_cast<uint64_t>(u2_at(data + pos + 2));
        return pos <= size;
    }
};

template <class Row>
constexpr uint32_t count_bytes_of() {
    if constexpr (requires { Row::kCountBytes; })
        return Row::kCountBytes;
    else
        return 2;
}

template <class Row>
bool read_counted(const uint8_t* data, uint64_t size, uint64_t& pos, Rows<Row>& rows) {
    if constexpr (FixedRow<Row>) {
        constexpr uint32_t count_bytes = count_bytes_of<Row>();
        if (pos + count_bytes > size) return false;
        rows.count = count_bytes == 1 ? data[pos] : u2_at(data + pos);
        pos += count_bytes;
        rows.first = data + pos;
        pos += static_cast<uint64_t>(Row::kBytes) * rows.count;
        return pos <= size;
    } else {
        if (pos + 2 > size) return false;
        rows.count = u2_at(data + pos);
        pos += 2;
        rows.first = data + pos;
        for (uint32_t k = 0; k < rows.count; ++k)
            if (!Row::fits(data, size, pos)) return false;
        return true;
    }
}

// The whole-attribute views.

// An attribute that is one u2 (a pool index; ModuleResolution's flags):
// SourceFile, ConstantValue, Signature, NestHost, ModuleMainClass,
// ModuleTarget, ModuleResolution, SourceID, CompilationID.
bool read_single(const AttributeRecord* a, uint32_t& value);

// EnclosingMethod: the class, and the NameAndType of the method (0: none).
struct EnclosingMethodView {
    uint32_t class_index;
    uint32_t method;
};
bool read_enclosing_method(const AttributeRecord* a, EnclosingMethodView& view);

// Code: the limits, the code, the exception table and the nested
// attributes.
struct CodeView {
    uint32_t max_stack;
    uint32_t max_locals;
    const uint8_t* code;
    uint32_t code_length;
    Rows<ExceptionRow> exceptions;
    Rows<NestedAttribute> attributes;
};
bool read_code(const AttributeRecord* a, CodeView& view);

// BootstrapMethods.
bool read_bootstrap_methods(const AttributeRecord* a, Rows<BootstrapMethodRow>& methods);

// Record.
bool read_record(const AttributeRecord* a, Rows<RecordComponentRow>& components);

// Module: the module's name, flags and version, and its five sections.
struct ModuleView {
    uint32_t name;
    uint16_t flags;
    uint32_t version;
    Rows<RequiresRow> required;
    Rows<ExportsRow> exports;
    Rows<ExportsRow> opens;
    Rows<IndexRow> uses;
    Rows<ProvidesRow> provides;
};
bool read_module(const AttributeRecord* a, ModuleView& view);

// ModuleHashes: the algorithm's name and each module's hash.
struct ModuleHashesView {
    uint32_t algorithm;
    Rows<ModuleHashRow> hashes;
};
bool read_module_hashes(const AttributeRecord* a, ModuleHashesView& view);
