// Writes the generated classes that the benchmark lists:
//
//   max.class           every limit at once: 65535 pool slots of every kind
//                       with long texts, methods of 65535 code bytes that use
//                       every instruction form (large switch tables, wide
//                       forms), decoded attributes of every known kind and
//                       large unknown attributes for the hex dump;
//   pool_0/1k/8k/64k    the pool series: the same mix of entries, 0, 1024,
//                       8192 and 65535 slots, nothing else;
//   code_0/1/8/64       the code series: one small pool and 0, 1, 8 or 64
//                       methods of 65535 code bytes each.
//
// It also writes series.txt: one line "<file> <slots> <code bytes>" per series
// class, so that the benchmark divides by what was really generated.
//
// Usage: gen_class OUTDIR
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/class_builder.h"

namespace {

constexpr uint32_t kMaxSlots = 65535;  // the largest pool_count a file can hold
constexpr uint32_t kMaxCode = 65535;   // the largest code_length a method may have

// A small deterministic generator, so that every run writes the same bytes.
struct Lcg {
    uint64_t s = 0x243F6A8885A308D3ull;
    uint32_t next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(s >> 33);
    }
    uint32_t below(uint32_t n) { return n ? next() % n : 0; }
};

// Slots of the kinds that the code and the attributes refer to.
struct PoolIndex {
    std::vector<uint16_t> loadable;        // Integer, Float, String, Class: what ldc takes
    std::vector<uint16_t> loadable_low;    // the same below 256, for the one-byte ldc
    std::vector<uint16_t> wide_constants;  // Long, Double
    std::vector<uint16_t> classes, strings, ints, floats, longs, doubles;
    std::vector<uint16_t> fieldrefs, methodrefs, interface_methodrefs;
    std::vector<uint16_t> names, field_descriptors;
};

// The names of the attributes the listing knows, plus the unknown ones.
struct AttributeNames {
    uint16_t code, constant_value, exceptions, line_numbers, local_variables, source_file, inner_classes;
    uint16_t blob, nested_blob, empty;
};

const char* const kFieldTypes[] = {
    "I",
    "J",
    "D",
    "F",
    "Z",
    "B",
    "C",
    "S",
    "Ljava/lang/String;",
    "[I",
    "[[Ljava/util/Map;",
    "[[[D",
    "Ljava/util/concurrent/ConcurrentHashMap;",
};
constexpr size_t kFieldTypeCount = sizeof kFieldTypes / sizeof kFieldTypes[0];

// Letters of the generated identifiers; occasionally a two-byte character.
std::string filler(Lcg& rng, size_t n) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$";
    std::string s;
    s.reserve(n);
    while (s.size() < n) {
        if (rng.below(97) == 0 && s.size() + 2 <= n) {
            s += "\xC3\xA9";  // U+00E9: decodes to one byte of the same value
        } else {
            s += kLetters[rng.below(sizeof kLetters - 1)];
        }
    }
    return s;
}

std::string method_descriptor(Lcg& rng, uint32_t k) {
    std::string d = "(";
    uint32_t params = k % 13;
    for (uint32_t i = 0; i < params; ++i) d += kFieldTypes[rng.below(kFieldTypeCount)];
    d += ")";
    d += (k % 5 == 0) ? std::string("V") : std::string(kFieldTypes[rng.below(kFieldTypeCount)]);
    return d;
}

// Text lengths of the pool mix: mostly short and medium names, every 16th
// group a long one.
size_t name_length(uint32_t group) {
    if (group % 16 == 7) return 2000;
    return 8 + (group * 37) % 240;
}

uint32_t float_bits(uint32_t k) {
    static const uint32_t kSpecial[] = {0x00000000u, 0x80000000u, 0x3FC00000u, 0x00000001u, 0x007FFFFFu,
                                        0x7F7FFFFFu, 0x7F800000u, 0xFF800000u, 0x7FC00000u, 0x4B000001u};
    if (k % 4 == 0) return kSpecial[(k / 4) % 10];
    float f = static_cast<float>(k) * 0.3731f - 1000.0f;
    if (k % 3 == 0) f *= 1e-20f;
    if (k % 7 == 0) f *= 1e25f;
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

double double_of(uint32_t k) {
    static const uint64_t kSpecial[] = {0x0000000000000000ull, 0x8000000000000000ull, 0x0000000000000001ull,
                                        0x7FEFFFFFFFFFFFFFull, 0x7FF0000000000000ull, 0xFFF0000000000000ull,
                                        0x7FF8000000000000ull, 0x3FB999999999999Aull};
    if (k % 4 == 0) {
        double d;
        std::memcpy(&d, &kSpecial[(k / 4) % 8], 8);
        return d;
    }
    double d = static_cast<double>(k) * 1.000001 - 77777.7;
    if (k % 3 == 0) d *= 1e-200;
    if (k % 7 == 0) d *= 1e250;
    return d;
}

int64_t long_of(uint32_t k) {
    switch (k % 6) {
        case 0: return INT64_MIN + k;
        case 1: return INT64_MAX - k;
        case 2: return -static_cast<int64_t>(k);
        case 3: return static_cast<int64_t>(k) * 1000000007ll * 1000003ll;
        default: return static_cast<int64_t>(k) - 3;
    }
}

// One group of the pool mix: 17 slots of all eleven kinds that refer to each
// other the way compiled code does. Returns false, adding nothing, when the
// group does not fit below `limit` slots.
constexpr uint32_t kGroupSlots = 17;
bool add_group(ClassBuilder& b, PoolIndex& idx, Lcg& rng, uint32_t group, uint32_t limit, size_t long_name = 0) {
    if (b.next_slot + kGroupSlots > limit) return false;
    size_t n = long_name ? long_name : name_length(group);
    std::string name = "m" + std::to_string(group) + "_" + filler(rng, n);
    std::string class_name = "bench/pkg" + std::to_string(group % 17) + "/Generated" + std::to_string(group) + "_" +
                             filler(rng, 4 + group % 48);
    uint16_t u_name = b.utf8(name);
    uint16_t u_mdesc = b.utf8(method_descriptor(rng, group));
    uint16_t u_fdesc = b.utf8(group % 3 ? kFieldTypes[group % kFieldTypeCount] : "L" + class_name + ";");
    uint16_t u_class = b.utf8(class_name);
    uint16_t cls = b.class_(u_class);
    uint16_t str = b.string(u_name);
    uint16_t nat_m = b.name_and_type(u_name, u_mdesc);
    uint16_t nat_f = b.name_and_type(u_name, u_fdesc);
    uint16_t fr = b.fieldref(cls, nat_f);
    uint16_t mr = b.methodref(cls, nat_m);
    uint16_t imr = b.interface_methodref(cls, nat_m);
    uint16_t i = b.integer(static_cast<int32_t>(group * 2654435761u));
    uint16_t f = b.float_bits(float_bits(group));
    uint16_t l = b.long_(long_of(group));
    uint16_t d = b.double_(double_of(group));

    idx.classes.push_back(cls);
    idx.strings.push_back(str);
    idx.ints.push_back(i);
    idx.floats.push_back(f);
    idx.longs.push_back(l);
    idx.doubles.push_back(d);
    idx.fieldrefs.push_back(fr);
    idx.methodrefs.push_back(mr);
    idx.interface_methodrefs.push_back(imr);
    idx.names.push_back(u_name);
    idx.field_descriptors.push_back(u_fdesc);
    for (uint16_t s : {cls, str, i, f}) {
        idx.loadable.push_back(s);
        if (s < 256) idx.loadable_low.push_back(s);
    }
    idx.wide_constants.push_back(l);
    idx.wide_constants.push_back(d);
    return true;
}

// Fills the pool with groups up to `limit` slots (pool_count), then tops it up
// with single Utf8 and Integer entries so that pool_count is exactly `limit`.
void fill_pool(ClassBuilder& b, PoolIndex& idx, Lcg& rng, uint32_t limit, uint32_t& group) {
    while (add_group(b, idx, rng, group, limit)) ++group;
    while (b.next_slot < limit) {
        if (b.next_slot % 2) {
            b.utf8("tail_" + filler(rng, 16));
        } else {
            b.integer(static_cast<int32_t>(rng.next()));
        }
    }
}

AttributeNames add_attribute_names(ClassBuilder& b) {
    AttributeNames n;
    n.code = b.utf8("Code");
    n.constant_value = b.utf8("ConstantValue");
    n.exceptions = b.utf8("Exceptions");
    n.line_numbers = b.utf8("LineNumberTable");
    n.local_variables = b.utf8("LocalVariableTable");
    n.source_file = b.utf8("SourceFile");
    n.inner_classes = b.utf8("InnerClasses");
    n.blob = b.utf8("BenchBlob");
    n.nested_blob = b.utf8("BenchNestedBlob");
    n.empty = b.utf8("Deprecated");
    return n;
}

std::vector<uint8_t> blob(Lcg& rng, size_t n) {
    std::vector<uint8_t> v(n);
    for (uint8_t& c : v) c = static_cast<uint8_t>(rng.next());
    return v;
}

template <typename T>
T pick(Lcg& rng, const std::vector<T>& v) {
    return v[rng.below(static_cast<uint32_t>(v.size()))];
}

// Bytecode of exactly `length` bytes that cycles through all 256 opcode
// values with operands of their form, wide forms of every local-index
// instruction and iinc, and switch tables whose sizes vary from cycle to cycle.
class CodeWriter {
public:
    CodeWriter(const PoolIndex& idx, Lcg& rng, uint32_t length) : idx_(idx), rng_(rng), length_(length) {}

    std::vector<uint8_t> write() {
        for (uint32_t cycle = 0;; ++cycle) {
            for (uint32_t op = 0; op < 256; ++op)
                if (!put(instruction(op, cycle))) return finish();
            for (uint8_t op : {0x15, 0x16, 0x17, 0x18, 0x19, 0x36, 0x37, 0x38, 0x39, 0x3A, 0xA9, 0x84}) {
                Bytes w;
                w.u1(0xC4).u1(op).u2(rng_.below(65536));
                if (op == 0x84) w.u2(rng_.next());  // signed 16-bit constant
                if (!put(w)) return finish();
            }
            // wide, then an instruction of another form, then the local load
            // that takes the wide flag.
            if (!put(Bytes{0xC4, 0x00, 0x15, 0x01, 0x02})) return finish();
        }
    }

private:
    const PoolIndex& idx_;
    Lcg& rng_;
    uint32_t length_;
    Bytes code_;

    uint32_t pc() const { return static_cast<uint32_t>(code_.size()); }

    bool put(const Bytes& b) {
        if (pc() + b.size() > length_) return false;
        code_.raw(b);
        return true;
    }

    // The rest is filled with one-byte instructions.
    std::vector<uint8_t> finish() {
        static constexpr uint8_t kPlain[] = {0x00, 0x03, 0x1A, 0x2A, 0x59, 0x60, 0x57, 0xB1, 0xCA, 0xFE};
        for (uint32_t i = 0; pc() < length_; ++i) code_.u1(kPlain[i % sizeof kPlain]);
        return code_.v;
    }

    int32_t branch_offset(int32_t limit) {
        int32_t target = static_cast<int32_t>(rng_.below(length_));
        int32_t offset = target - static_cast<int32_t>(pc());
        if (offset > limit) offset = limit;
        if (offset < -limit - 1) offset = -limit - 1;
        return offset;
    }

    Bytes instruction(uint32_t op, uint32_t cycle) {
        Bytes b;
        b.u1(op);
        switch (op) {
            case 0x10: b.u1(rng_.next()); break;                      // bipush
            case 0x11: b.u2(rng_.next()); break;                      // sipush
            case 0x12: b.u1(pick(rng_, idx_.loadable_low)); break;    // ldc
            case 0x13: b.u2(pick(rng_, idx_.loadable)); break;        // ldc_w
            case 0x14: b.u2(pick(rng_, idx_.wide_constants)); break;  // ldc2_w
            case 0x15:
            case 0x16:
            case 0x17:
            case 0x18:
            case 0x19:  // loads
            case 0x36:
            case 0x37:
            case 0x38:
            case 0x39:
            case 0x3A:                                            // stores
            case 0xA9: b.u1(rng_.next()); break;                  // ret
            case 0x84: b.u1(rng_.next()).u1(rng_.next()); break;  // iinc
            case 0xB2:
            case 0xB3:
            case 0xB4:
            case 0xB5: b.u2(pick(rng_, idx_.fieldrefs)); break;
            case 0xB6:
            case 0xB7:
            case 0xB8: b.u2(pick(rng_, idx_.methodrefs)); break;
            case 0xB9: b.u2(pick(rng_, idx_.interface_methodrefs)).u1(1 + rng_.below(255)).u1(0); break;
            case 0xBB:
            case 0xBD:
            case 0xC0:
            case 0xC1: b.u2(pick(rng_, idx_.classes)); break;
            case 0xC5: b.u2(pick(rng_, idx_.classes)).u1(1 + rng_.below(255)); break;  // multianewarray
            case 0xBC: b.u1(3 + cycle % 10); break;                                    // newarray, "???" for 3 and 12
            case 0xC8:
            case 0xC9: b.u4(static_cast<uint32_t>(branch_offset(INT32_MAX))); break;
            case 0xAA: table_switch(b, cycle == 0 ? 4096 : 64 * (1 + cycle % 8)); break;
            case 0xAB: lookup_switch(b, cycle == 0 ? 2048 : 48 * (1 + cycle % 8)); break;
            case 0xC4: b.u1(0x84).u2(rng_.next()).u2(rng_.next()); break;  // wide iinc
            default:
                if ((op >= 0x99 && op <= 0xA8) || op == 0xC6 || op == 0xC7)
                    b.u2(static_cast<uint32_t>(branch_offset(32767)));
                break;  // every other opcode takes no operand
        }
        return b;
    }

    void align(Bytes& b) {
        while ((pc() + b.size()) % 4 != 0) b.u1(0);
    }

    void table_switch(Bytes& b, uint32_t cases) {
        align(b);
        int32_t low = static_cast<int32_t>(rng_.below(2000)) - 1000;
        b.u4(static_cast<uint32_t>(branch_offset(INT32_MAX)));
        b.u4(static_cast<uint32_t>(low)).u4(static_cast<uint32_t>(low + static_cast<int32_t>(cases) - 1));
        for (uint32_t i = 0; i < cases; ++i) b.u4(static_cast<uint32_t>(branch_offset(INT32_MAX)));
    }

    void lookup_switch(Bytes& b, uint32_t pairs) {
        align(b);
        b.u4(static_cast<uint32_t>(branch_offset(INT32_MAX))).u4(pairs);
        int32_t match = -static_cast<int32_t>(rng_.below(1u << 30));
        for (uint32_t i = 0; i < pairs; ++i) {
            match += 1 + static_cast<int32_t>(rng_.below(1u << 20));
            b.u4(static_cast<uint32_t>(match)).u4(static_cast<uint32_t>(branch_offset(INT32_MAX)));
        }
    }
};

// A Code attribute of `code_length` bytes with an exception table, a line
// number table, a local variable table and an unknown nested attribute.
std::vector<uint8_t> code_attribute(const PoolIndex& idx, const AttributeNames& an, Lcg& rng, uint32_t code_length) {
    std::vector<uint8_t> code = CodeWriter(idx, rng, code_length).write();
    std::vector<ExceptionEntry> exceptions;
    for (uint32_t i = 0; i < 64; ++i) {
        uint16_t start = static_cast<uint16_t>(rng.below(code_length));
        exceptions.push_back({start, static_cast<uint16_t>(start + rng.below(code_length - start)),
                              static_cast<uint16_t>(rng.below(code_length)),
                              static_cast<uint16_t>(i % 4 == 0 ? 0 : pick(rng, idx.classes))});
    }
    Bytes lines;
    const uint32_t line_count = 2048;
    lines.u2(line_count);
    for (uint32_t i = 0; i < line_count; ++i) lines.u2(i * (code_length / line_count)).u2(10 + i * 3);
    Bytes locals;
    const uint32_t local_count = 256;
    locals.u2(local_count);
    for (uint32_t i = 0; i < local_count; ++i)
        locals.u2(rng.below(code_length / 2))
            .u2(rng.below(code_length / 2))
            .u2(pick(rng, idx.names))
            .u2(pick(rng, idx.field_descriptors))
            .u2(i);
    std::vector<AttrSpec> nested = {
        {an.line_numbers, lines.v, {}},
        {an.local_variables, locals.v, {}},
        {an.nested_blob, blob(rng, 4096), {}},
    };
    return code_body(static_cast<uint16_t>(rng.next()), static_cast<uint16_t>(rng.next()), code, exceptions, nested);
}

struct Written {
    std::string file;
    uint32_t slots;
    uint64_t code_bytes;
};

bool write_class(const std::string& dir, const std::string& file, const ClassBuilder& b, uint32_t slots,
                 uint64_t code_bytes, std::vector<Written>& written) {
    std::vector<uint8_t> bytes = b.build();
    std::string path = dir + "/" + file;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "gen_class: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "gen_class: cannot write %s\n", path.c_str());
    written.push_back({file, slots, code_bytes});
    return ok;
}

// this_class and super_class for a generated class.
void name_class(ClassBuilder& b, const std::string& name) {
    b.this_class = b.class_named(name);
    b.super_class = b.class_named("java/lang/Object");
}

// The name and descriptor of method k, added to the pool.
std::pair<uint16_t, uint16_t> method_names(ClassBuilder& b, Lcg& rng, uint32_t k) {
    uint16_t name = b.utf8("method" + std::to_string(k) + "_" + filler(rng, 8 + k * 7 % 64));
    return {name, b.utf8(method_descriptor(rng, k + 3))};
}

// A method of `code_length` code bytes with its Code attribute only (the code
// series), or with Exceptions and unknown attributes too (the maximal class).
MemberSpec method(std::pair<uint16_t, uint16_t> names, const PoolIndex& idx, const AttributeNames& an, Lcg& rng,
                  uint32_t k, uint32_t code_length, bool full) {
    static constexpr uint16_t kFlags[] = {0x0001, 0x0009, 0x0012, 0x0024, 0x0831, 0x0008, 0x0002, 0x0029};
    MemberSpec m;
    m.access_flags = kFlags[k % 8];
    m.name_index = names.first;
    m.descriptor_index = names.second;
    m.attributes.push_back({an.code, code_attribute(idx, an, rng, code_length), {}});
    if (full) {
        Bytes thrown;
        thrown.u2(16);
        for (int i = 0; i < 16; ++i) thrown.u2(i == 3 ? 0 : pick(rng, idx.classes));
        m.attributes.push_back({an.exceptions, thrown.v, {}});
        m.attributes.push_back({an.blob, blob(rng, 65536), {}});
        m.attributes.push_back({an.empty, {}, {}});
    }
    return m;
}

bool write_max(const std::string& dir, std::vector<Written>& written) {
    Lcg rng;
    ClassBuilder b;
    PoolIndex idx;
    uint32_t group = 0;
    // The first groups lie below slot 256 for the one-byte ldc.
    for (int i = 0; i < 12; ++i) add_group(b, idx, rng, group++, kMaxSlots);
    AttributeNames an = add_attribute_names(b);
    name_class(b, "bench/Maximal");
    uint16_t source = b.utf8("Maximal.java");
    // A few texts of the largest length a Utf8 entry can hold, each named by
    // every kind of reference.
    for (int i = 0; i < 6; ++i) add_group(b, idx, rng, group++, kMaxSlots, 65535 - 16);

    // Names and descriptors of the members, before the filler takes the rest.
    const uint32_t method_count = 16;
    const uint32_t field_count = 512;
    std::vector<MemberSpec> fields;
    std::vector<uint16_t> constant_kinds;
    for (uint32_t k = 0; k < field_count; ++k) {
        static constexpr uint16_t kFlags[] = {0x0019, 0x0002, 0x0008, 0x0041, 0x0084, 0x0014, 0x0001, 0x001A};
        MemberSpec f;
        f.access_flags = kFlags[k % 8];
        f.name_index = b.utf8("field" + std::to_string(k) + "_" + filler(rng, 4 + k % 40));
        f.descriptor_index = b.utf8(kFieldTypes[k % kFieldTypeCount]);
        fields.push_back(f);
    }
    std::vector<MemberSpec> methods;
    // The members' own texts are added now; their Code attributes need the
    // whole pool index, so they are built after the filler.
    std::vector<std::pair<uint16_t, uint16_t>> names;
    for (uint32_t k = 0; k < method_count; ++k) names.push_back(method_names(b, rng, k));
    fill_pool(b, idx, rng, kMaxSlots, group);

    for (uint32_t k = 0; k < field_count; ++k) {
        // Every ConstantValue kind, and an entry of another kind now and then.
        uint16_t target;
        switch (k % 6) {
            case 0: target = pick(rng, idx.ints); break;
            case 1: target = pick(rng, idx.floats); break;
            case 2: target = pick(rng, idx.longs); break;
            case 3: target = pick(rng, idx.doubles); break;
            case 4: target = pick(rng, idx.strings); break;
            default: target = pick(rng, idx.classes); break;
        }
        Bytes cv;
        cv.u2(target);
        fields[k].attributes.push_back({an.constant_value, cv.v, {}});
        if (k % 16 == 0) fields[k].attributes.push_back({an.blob, blob(rng, 300), {}});
    }
    for (uint32_t k = 0; k < method_count; ++k) {
        methods.push_back(method(names[k], idx, an, rng, k, kMaxCode, true));
    }
    b.fields = fields;
    b.methods = methods;

    Bytes inner;
    const uint32_t inner_count = 1024;
    inner.u2(inner_count);
    for (uint32_t i = 0; i < inner_count; ++i)
        inner.u2(pick(rng, idx.classes))
            .u2(i % 5 == 0 ? 0 : pick(rng, idx.classes))
            .u2(i % 7 == 0 ? 0 : pick(rng, idx.names))
            .u2(rng.below(65536));
    Bytes sf;
    sf.u2(source);
    b.attributes = {
        {an.source_file, sf.v, {}},
        {an.inner_classes, inner.v, {}},
        {an.blob, blob(rng, 1 << 20), {}},
        {an.empty, {}, {}},
    };
    // The pool was filled to the last slot before the methods took their
    // names; check that nothing went past it.
    if (b.next_slot != kMaxSlots) {
        std::fprintf(stderr, "gen_class: the maximal pool holds %u slots, not %u\n", b.next_slot, kMaxSlots);
        return false;
    }
    return write_class(dir, "max.class", b, kMaxSlots, uint64_t{method_count} * kMaxCode, written);
}

// The pool series: the maximal class's mix of entries, and nothing else.
bool write_pool_series(const std::string& dir, std::vector<Written>& written) {
    struct Size {
        const char* file;
        uint32_t slots;
    };
    for (Size s : {Size{"pool_0.class", 0}, Size{"pool_1k.class", 1024}, Size{"pool_8k.class", 8192},
                   Size{"pool_64k.class", kMaxSlots}}) {
        Lcg rng;
        ClassBuilder b;
        PoolIndex idx;
        uint32_t group = 0;
        name_class(b, "bench/PoolSeries");
        if (s.slots) fill_pool(b, idx, rng, s.slots, group);
        if (!write_class(dir, s.file, b, b.next_slot, 0, written)) return false;
    }
    return true;
}

// The code series: one pool, and 0, 1, 8 or 64 methods of the largest code.
bool write_code_series(const std::string& dir, std::vector<Written>& written) {
    struct Size {
        const char* file;
        uint32_t methods;
    };
    for (Size s :
         {Size{"code_0.class", 0}, Size{"code_1.class", 1}, Size{"code_8.class", 8}, Size{"code_64.class", 64}}) {
        Lcg rng;
        ClassBuilder b;
        PoolIndex idx;
        uint32_t group = 0;
        for (int i = 0; i < 12; ++i) add_group(b, idx, rng, group++, kMaxSlots);
        AttributeNames an = add_attribute_names(b);
        name_class(b, "bench/CodeSeries");
        fill_pool(b, idx, rng, 4096, group);
        // Every class of the series has the same pool; the methods' names come
        // after it.
        for (uint32_t k = 0; k < s.methods; ++k) {
            std::pair<uint16_t, uint16_t> names = method_names(b, rng, k);
            Lcg code_rng;  // the same code in every method and every class
            b.methods.push_back(method(names, idx, an, code_rng, k, kMaxCode, false));
        }
        if (!write_class(dir, s.file, b, b.next_slot, uint64_t{s.methods} * kMaxCode, written)) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_class OUTDIR\n");
        return 2;
    }
    std::string dir = argv[1];
    std::vector<Written> written;
    if (!write_max(dir, written) || !write_pool_series(dir, written) || !write_code_series(dir, written)) return 1;
    std::string list = dir + "/series.txt";
    FILE* f = std::fopen(list.c_str(), "w");
    if (f == nullptr) return 1;
    for (const Written& w : written)
        std::fprintf(f, "%s %u %llu\n", w.file.c_str(), w.slots, static_cast<unsigned long long>(w.code_bytes));
    return std::fclose(f) == 0 ? 0 : 1;
}
