// Assembles class files from readable parts, so that each test builds exactly
// the bytes its case needs. Nothing here is checked: malformed files are built
// as easily as good ones.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A growing big-endian byte string: Bytes().u2(1).u4(7).text("abc").
struct Bytes {
    std::vector<uint8_t> v;

    Bytes() = default;
    Bytes(std::initializer_list<uint8_t> b) : v(b) {}

    Bytes& u1(uint32_t x) {
        v.push_back(static_cast<uint8_t>(x));
        return *this;
    }
    // High byte first: 0x1234 goes out as 12, then 34. u1 keeps only the low 8 bits, so no masking
    // is needed here, and bits above the low 16 are dropped: a count of 65537 is written as 1.
    Bytes& u2(uint32_t x) { return u1(x >> 8).u1(x); }
    Bytes& u4(uint32_t x) { return u2(x >> 16).u2(x); }
    Bytes& text(std::string_view s) {
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& b) {
        v.insert(v.end(), b.begin(), b.end());
        return *this;
    }
    Bytes& raw(const Bytes& b) { return raw(b.v); }
    size_t size() const { return v.size(); }
};

// `data` is the attribute's body alone; put_attributes writes the name index and the length in
// front of it.
struct AttrSpec {
    uint16_t name_index;
    std::vector<uint8_t> data;
    std::optional<uint32_t> length;  // a length that differs from data.size()

    AttrSpec(uint16_t name, std::vector<uint8_t> bytes, std::optional<uint32_t> stated_length = std::nullopt)
        : name_index(name), data(std::move(bytes)), length(stated_length) {}
};

struct MemberSpec {
    uint16_t access_flags;
    uint16_t name_index;
    uint16_t descriptor_index;
    std::vector<AttrSpec> attributes;
};

// The pool methods append to `pool` at once and return the new slot, so an entry normally comes
// after the ones it names; a forward reference needs its slot number worked out beforehand. On a
// fresh builder class_named("T") puts the text in slot 1 and returns 2. The other fields are plain
// values that nothing reads until build().
struct ClassBuilder {
    Bytes pool;
    // The class file format reserves slot 0, so numbering starts at 1. Unless pool_count is set,
    // build() writes this value as the pool count, which the format defines as one more than the
    // last slot: three one-slot entries leave 4.
    uint16_t next_slot = 1;
    std::optional<uint16_t> pool_count;  // overrides the count of slots added
    uint32_t magic = 0xCAFEBABE;
    uint16_t minor_version = 0;
    uint16_t major_version = 52;
    uint16_t access_flags = 0x0021;
    uint16_t this_class = 0;
    uint16_t super_class = 0;
    std::vector<uint16_t> interfaces;
    std::vector<MemberSpec> fields;
    std::vector<MemberSpec> methods;
    std::vector<AttrSpec> attributes;
    Bytes trailer;  // bytes after the last class attribute

    // Pool entries; each returns its slot.
    uint16_t utf8(std::string_view s) {
        // The length counts bytes, and the bytes are stored as given, with no conversion to
        // modified UTF-8.
        pool.u1(1).u2(static_cast<uint32_t>(s.size())).text(s);
        return next_slot++;
    }
    uint16_t integer(int32_t x) {
        pool.u1(3).u4(static_cast<uint32_t>(x));
        return next_slot++;
    }
    // Takes the bit pattern itself, so a test can choose an exact NaN. float_ gets here by copying
    // the float's bits: 1.0f is stored as 3F 80 00 00.
    uint16_t float_bits(uint32_t bits) {
        pool.u1(4).u4(bits);
        return next_slot++;
    }
    uint16_t float_(float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return float_bits(b);
    }
    // High word first. The format gives a long or a double two slots, the second unusable: added
    // at slot 5, it returns 5 and the next entry gets 7.
    uint16_t long_(int64_t x) {
        pool.u1(5).u4(static_cast<uint32_t>(static_cast<uint64_t>(x) >> 32)).u4(static_cast<uint32_t>(x));
        uint16_t s = next_slot;
        next_slot += 2;
        return s;
    }
    uint16_t double_(double d) {
        uint64_t b;
        std::memcpy(&b, &d, 8);
        pool.u1(6).u4(static_cast<uint32_t>(b >> 32)).u4(static_cast<uint32_t>(b));
        uint16_t s = next_slot;
        next_slot += 2;
        return s;
    }
    uint16_t class_(uint16_t name) { return entry(7, name); }
    uint16_t class_named(std::string_view name) { return class_(utf8(name)); }
    uint16_t string(uint16_t text) { return entry(8, text); }
    uint16_t fieldref(uint16_t cls, uint16_t nat) { return entry(9, cls, nat); }
    uint16_t methodref(uint16_t cls, uint16_t nat) { return entry(10, cls, nat); }
    uint16_t interface_methodref(uint16_t cls, uint16_t nat) { return entry(11, cls, nat); }
    uint16_t name_and_type(uint16_t name, uint16_t descriptor) { return entry(12, name, descriptor); }
    uint16_t name_and_type(std::string_view name, std::string_view descriptor) {
        // Separate statements, because C++ leaves the evaluation order of call arguments open;
        // this way the name takes the slot before the descriptor's.
        uint16_t n = utf8(name);
        uint16_t d = utf8(descriptor);
        return name_and_type(n, d);
    }
    // The kinds that later format revisions added.
    uint16_t method_handle(uint8_t kind, uint16_t reference) {
        pool.u1(15).u1(kind).u2(reference);
        return next_slot++;
    }
    uint16_t method_type(uint16_t descriptor) { return entry(16, descriptor); }
    // `bootstrap` is a position in the BootstrapMethods table, counted from 0, not a pool slot as
    // `nat` is.
    uint16_t dynamic(uint16_t bootstrap, uint16_t nat) { return entry(17, bootstrap, nat); }
    uint16_t invoke_dynamic(uint16_t bootstrap, uint16_t nat) { return entry(18, bootstrap, nat); }
    uint16_t module(uint16_t name) { return entry(19, name); }
    uint16_t package(uint16_t name) { return entry(20, name); }
    // A one-slot entry: the tag, then one or two u2 indexes.
    uint16_t entry(uint8_t tag, uint16_t a) {
        pool.u1(tag).u2(a);
        return next_slot++;
    }
    uint16_t entry(uint8_t tag, uint16_t a, uint16_t b) {
        pool.u1(tag).u2(a).u2(b);
        return next_slot++;
    }
    // Any bytes as one pool entry taking `slots` slots.
    uint16_t raw_entry(const Bytes& b, uint16_t slots = 1) {
        // The bytes are not examined; `slots` only moves the numbering, so the caller has to keep
        // the two in step.
        pool.raw(b);
        uint16_t s = next_slot;
        next_slot = static_cast<uint16_t>(next_slot + slots);
        return s;
    }

    // Leaves the builder unchanged, so a test can alter one field and build again.
    std::vector<uint8_t> build() const {
        Bytes out;
        out.u4(magic).u2(minor_version).u2(major_version);
        out.u2(pool_count.value_or(next_slot)).raw(pool);
        out.u2(access_flags).u2(this_class).u2(super_class);
        out.u2(static_cast<uint32_t>(interfaces.size()));
        for (uint16_t i : interfaces) out.u2(i);
        for (const auto* members : {&fields, &methods}) {
            out.u2(static_cast<uint32_t>(members->size()));
            for (const MemberSpec& m : *members) {
                out.u2(m.access_flags).u2(m.name_index).u2(m.descriptor_index);
                put_attributes(out, m.attributes);
            }
        }
        put_attributes(out, attributes);
        out.raw(trailer);
        return out.v;
    }

    static void put_attributes(Bytes& out, const std::vector<AttrSpec>& attrs) {
        out.u2(static_cast<uint32_t>(attrs.size()));
        // A stated length replaces only the number written; the data still goes out whole. Stating
        // 10 for a 2-byte body makes a reader that follows the length take 8 bytes of whatever
        // comes next.
        for (const AttrSpec& a : attrs)
            out.u2(a.name_index).u4(a.length.value_or(static_cast<uint32_t>(a.data.size()))).raw(a.data);
    }
};

// A Code attribute body: limits, code, exception table and nested attributes.
struct ExceptionEntry {
    // In the class file format the covered range includes start_pc and excludes end_pc; a
    // catch_type of 0 catches everything.
    uint16_t start_pc, end_pc, handler_pc, catch_type;
};
// Returns only the body: to become an attribute it goes into an AttrSpec as `data`, together with
// the slot of its name.
inline std::vector<uint8_t> code_body(uint16_t max_stack, uint16_t max_locals, const std::vector<uint8_t>& code,
                                      const std::vector<ExceptionEntry>& exceptions = {},
                                      const std::vector<AttrSpec>& nested = {}) {
    Bytes b;
    b.u2(max_stack).u2(max_locals).u4(static_cast<uint32_t>(code.size())).raw(code);
    b.u2(static_cast<uint32_t>(exceptions.size()));
    for (const ExceptionEntry& e : exceptions) b.u2(e.start_pc).u2(e.end_pc).u2(e.handler_pc).u2(e.catch_type);
    ClassBuilder::put_attributes(b, nested);
    return b.v;
}
