#include "classfile/parser.h"

#include <cstdlib>
#include <cstring>

#include "classfile/block.h"
#include "classfile/reader.h"

namespace {

// What follows each pool tag in the file: fixed payload bytes (Utf8 adds its
// length), how many slots it fills, and which of its two u2 indexes the
// parser follows and must therefore find below pool_count.
struct PoolTagLayout {
    bool known;
    bool extended;    // accepted only in the extended mode
    uint8_t payload;  // bytes after the tag (Utf8: the u2 length only)
    uint8_t slots;
    uint8_t checked_first;   // payload offset + 1 of a followed u2 index, or 0
    uint8_t checked_second;  // payload offset + 1 of a second followed u2 index, or 0
    bool has_cell;           // gets a 4-byte empty text in the pool data
};

constexpr PoolTagLayout kPoolTags[256] = {
    /* 0 */ {},
    /* 1 Utf8 */ {true, false, 2, 1, 0, 0, false},
    /* 2 */ {},
    /* 3 Integer */ {true, false, 4, 1, 0, 0, false},
    /* 4 Float */ {true, false, 4, 1, 0, 0, false},
    /* 5 Long */ {true, false, 8, 2, 0, 0, false},
    /* 6 Double */ {true, false, 8, 2, 0, 0, false},
    /* 7 Class */ {true, false, 2, 1, 1, 0, false},
    /* 8 String */ {true, false, 2, 1, 1, 0, false},
    /* 9 Fieldref */ {true, false, 4, 1, 0, 0, true},
    /* 10 Methodref */ {true, false, 4, 1, 0, 0, true},
    /* 11 InterfaceMethodref */ {true, false, 4, 1, 0, 0, true},
    /* 12 NameAndType */ {true, false, 4, 1, 1, 3, false},
    /* 13 */ {},
    /* 14 */ {},
    // u1 reference kind (any value), u2 reference index
    /* 15 MethodHandle */ {true, true, 3, 1, 2, 0, true},
    // u2 descriptor index
    /* 16 MethodType */ {true, true, 2, 1, 1, 0, false},
    // u2 bootstrap method number (not a pool index), u2 NameAndType index
    /* 17 Dynamic */ {true, true, 4, 1, 3, 0, true},
    /* 18 InvokeDynamic */ {true, true, 4, 1, 3, 0, true},
    // u2 name index
    /* 19 Module */ {true, true, 2, 1, 1, 0, false},
    /* 20 Package */ {true, true, 2, 1, 1, 0, false},
};

constexpr size_t kMemberRefCell = 4;

constexpr size_t align8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

// Totals gathered by the sizing pass.
struct Sizing {
    PoolKinds kinds = PoolKinds::Classic;
    uint16_t pool_count = 0;
    size_t pool_data = 0;
    uint32_t static_fields = 0, instance_fields = 0;
    uint32_t static_methods = 0, instance_methods = 0;
    size_t block = 0;
};

// Steps over `count` attributes and returns the space their records and data
// take in the block (data rounded up so the next record stays aligned).
size_t size_attributes(ByteReader& r, uint16_t count, uint16_t pool_count, bool* ok) {
    size_t data = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t name = r.u2();
        uint32_t length = r.u4();
        if (r.failed || name >= pool_count || !r.skip(length)) {
            *ok = false;
            return 0;
        }
        data += length;
    }
    return count * sizeof(AttributeRecord) + align8(data);
}

// Fields and methods share one layout in the file.
bool size_members(ByteReader& r, uint16_t pool_count, bool methods, Sizing& s) {
    uint16_t count = r.u2();
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t flags = r.u2();
        uint16_t name = r.u2();
        uint16_t descriptor = r.u2();
        uint16_t attribute_count = r.u2();
        if (r.failed || name >= pool_count || descriptor >= pool_count) return false;
        bool ok = true;
        size_t attrs = size_attributes(r, attribute_count, pool_count, &ok);
        if (!ok) return false;
        bool is_static = flags & ACC_STATIC;
        if (methods) {
            (is_static ? s.static_methods : s.instance_methods)++;
            s.block += sizeof(MethodRecord) + sizeof(MethodRecord*) + attrs;
        } else {
            (is_static ? s.static_fields : s.instance_fields)++;
            s.block += sizeof(FieldRecord) + attrs;
        }
    }
    return !r.failed;
}

// Walks and validates the whole file; on success fills `s` with the block size.
bool size_class(const uint8_t* bytes, int32_t size, Sizing& s) {
    if (bytes == nullptr || size <= 0) return false;
    ByteReader r(bytes, static_cast<size_t>(size));
    if (r.u4() != 0xCAFEBABE) return false;
    r.u2();  // minor_version
    r.u2();  // major_version
    s.pool_count = r.u2();
    if (r.failed) return false;

    for (uint32_t slot = 1; slot < s.pool_count;) {
        const PoolTagLayout& layout = kPoolTags[r.u1()];
        if (r.failed || !layout.known) return false;
        if (layout.extended && s.kinds != PoolKinds::Extended) return false;
        const uint8_t* payload = r.skip(layout.payload);
        if (payload == nullptr) return false;
        uint16_t a = static_cast<uint16_t>(u2_at(payload));
        if (layout.checked_first && u2_at(payload + layout.checked_first - 1) >= s.pool_count) return false;
        if (layout.checked_second && u2_at(payload + layout.checked_second - 1) >= s.pool_count) return false;
        if (layout.slots == 2 && slot + 1 >= s.pool_count) return false;
        if (&layout == &kPoolTags[PoolTag::Utf8]) {
            if (!r.skip(a)) return false;
            s.pool_data += static_cast<size_t>(a) + 1;
        }
        if (layout.has_cell) s.pool_data += kMemberRefCell;
        slot += layout.slots;
    }

    r.u2();  // access_flags
    uint16_t this_class = r.u2();
    uint16_t super_class = r.u2();
    uint16_t interfaces = r.u2();
    if (r.failed || this_class >= s.pool_count || super_class >= s.pool_count) return false;
    if (!r.skip(static_cast<size_t>(interfaces) * 2)) return false;

    s.block = sizeof(ClassModel) + s.pool_count * sizeof(PoolEntry) + align8(s.pool_data) +
              align8(static_cast<size_t>(interfaces) * 2);
    if (!size_members(r, s.pool_count, false, s)) return false;
    if (!size_members(r, s.pool_count, true, s)) return false;
    uint16_t class_attributes = r.u2();
    if (r.failed) return false;
    bool ok = true;
    s.block += size_attributes(r, class_attributes, s.pool_count, &ok);
    return ok;  // anything after the last class attribute is ignored
}

// The filling pass places each region at a cursor that only moves forward.
struct Cursor {
    uint8_t* at;
    template <typename T>
    T* take(size_t count) {
        T* p = reinterpret_cast<T*>(at);
        at += count * sizeof(T);
        return count ? p : nullptr;
    }
    uint8_t* copy(const uint8_t* from, size_t n) {
        uint8_t* p = at;
        if (n) std::memcpy(p, from, n);
        at += n;
        return p;
    }
    void align() { at = reinterpret_cast<uint8_t*>(align8(reinterpret_cast<uintptr_t>(at))); }
};

AttributeRecord* fill_attributes(ByteReader& r, Cursor& c, const PoolEntry* pool, uint16_t count) {
    AttributeRecord* records = c.take<AttributeRecord>(count);
    for (uint32_t i = 0; i < count; ++i) {
        records[i].name = pool[r.u2()].value;
        records[i].length = r.u4();
        records[i].data = c.copy(r.skip(records[i].length), records[i].length);
    }
    c.align();
    return records;
}

// Reads one field or method header into `record` and fills its attributes.
template <typename Record>
void fill_member(ByteReader& r, Cursor& c, const PoolEntry* pool, Record& record) {
    record.access_flags = r.u2();
    record.name = pool[r.u2()].value;
    record.descriptor = pool[r.u2()].value;
    record.attribute_count = r.u2();
    record.attributes = fill_attributes(r, c, pool, record.attribute_count);
}

}  // namespace

size_t class_block_size(const uint8_t* bytes, int32_t size, PoolKinds kinds) {
    Sizing s;
    s.kinds = kinds;
    return size_class(bytes, size, s) ? s.block : 0;
}

ClassModel* parse_class(const uint8_t* bytes, int32_t size, PoolKinds kinds) {
    Sizing s;
    s.kinds = kinds;
    if (!size_class(bytes, size, s)) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(obtain_block(s.block));
    if (block == nullptr) return nullptr;

    // The sizing pass has validated every read below, so none of them fails.
    ByteReader r(bytes, static_cast<size_t>(size));
    Cursor c{block};
    ClassModel* m = c.take<ClassModel>(1);
    r.u4();
    m->minor_version = r.u2();
    m->major_version = r.u2();
    m->pool_count = r.u2();
    m->static_field_count = static_cast<uint16_t>(s.static_fields);
    m->instance_field_count = static_cast<uint16_t>(s.instance_fields);
    m->static_method_count = static_cast<uint16_t>(s.static_methods);
    m->instance_method_count = static_cast<uint16_t>(s.instance_methods);
    m->pool = c.take<PoolEntry>(m->pool_count);
    m->pool_kinds = kinds;

    PoolEntry* pool = m->pool;
    for (uint32_t slot = 1; slot < m->pool_count; ++slot) {
        PoolEntry& e = pool[slot];
        e.tag = r.u1();
        switch (e.tag) {
            case PoolTag::Utf8:
                e.first = r.u2();
                e.value = reinterpret_cast<const char*>(c.copy(r.skip(e.first), e.first));
                c.at += 1;  // the zero byte left behind ends the text
                break;
            case PoolTag::Integer:
            case PoolTag::Float:
                e.first = r.u4();
                e.value = reinterpret_cast<const char*>(&e.first);
                break;
            case PoolTag::Long:
            case PoolTag::Double: {
                // A Long or Double fills two slots; the second holds its high
                // word as an Integer.
                e.second = r.u4();
                e.first = r.u4();
                e.value = reinterpret_cast<const char*>(&e.first);
                PoolEntry& high = pool[++slot];
                high.tag = PoolTag::Integer;
                high.first = e.second;
                high.value = reinterpret_cast<const char*>(&high.first);
                break;
            }
            case PoolTag::Class:
            case PoolTag::String:
            case PoolTag::MethodType:
            case PoolTag::Module:
            case PoolTag::Package: e.first = r.u2(); break;
            case PoolTag::Fieldref:
            case PoolTag::Methodref:
            case PoolTag::InterfaceMethodref:
            case PoolTag::Dynamic:  // first: the bootstrap method number
            case PoolTag::InvokeDynamic:
                e.value = reinterpret_cast<const char*>(c.take<uint8_t>(kMemberRefCell));
                e.first = r.u2();
                e.second = r.u2();
                if (e.tag == PoolTag::InvokeDynamic) m->has_invoke_dynamic = true;
                break;
            case PoolTag::NameAndType:
                e.first = r.u2();
                e.second = r.u2();
                break;
            case PoolTag::MethodHandle:
                e.value = reinterpret_cast<const char*>(c.take<uint8_t>(kMemberRefCell));
                e.first = r.u1();   // the reference kind
                e.second = r.u2();  // the referenced member
                break;
        }
    }
    c.align();

    // Resolution in slot order: a reference to a lower slot sees that slot
    // resolved, a reference to a higher Class/String/NameAndType slot (or
    // MethodType/Module/Package slot) sees it still absent.
    for (uint32_t slot = 1; slot < m->pool_count; ++slot) {
        PoolEntry& e = pool[slot];
        if (e.tag == PoolTag::Class || e.tag == PoolTag::String || e.tag == PoolTag::NameAndType ||
            e.tag == PoolTag::MethodType || e.tag == PoolTag::Module || e.tag == PoolTag::Package)
            e.value = pool[e.first].value;
        if (e.tag == PoolTag::NameAndType) e.descriptor = pool[e.second].value;
    }

    m->access_flags = r.u2();
    m->this_class_name = pool[r.u2()].value;
    m->super_class_name = pool[r.u2()].value;
    m->interface_count = r.u2();
    m->interfaces = c.copy(r.skip(static_cast<size_t>(m->interface_count) * 2), m->interface_count * size_t{2});
    c.align();

    m->static_fields = c.take<FieldRecord>(m->static_field_count);
    m->instance_fields = c.take<FieldRecord>(m->instance_field_count);
    uint16_t field_count = r.u2();
    uint32_t next_static = 0, next_instance = 0;
    for (uint32_t i = 0; i < field_count; ++i) {
        bool is_static = u2_at(r.data + r.pos) & ACC_STATIC;  // the flags, not yet read
        FieldRecord& f = is_static ? m->static_fields[next_static++] : m->instance_fields[next_instance++];
        fill_member(r, c, pool, f);
        f.file_index = static_cast<uint16_t>(i);
    }

    m->static_methods = c.take<MethodRecord*>(m->static_method_count);
    m->instance_methods = c.take<MethodRecord*>(m->instance_method_count);
    c.align();
    uint16_t method_count = r.u2();
    next_static = next_instance = 0;
    for (uint32_t i = 0; i < method_count; ++i) {
        MethodRecord* method = c.take<MethodRecord>(1);
        fill_member(r, c, pool, *method);
        method->file_index = static_cast<uint16_t>(i);
        if (method->access_flags & ACC_STATIC)
            m->static_methods[next_static++] = method;
        else
            m->instance_methods[next_instance++] = method;
    }

    m->attribute_count = r.u2();
    m->attributes = fill_attributes(r, c, pool, m->attribute_count);
    return m;
}

void release_class(ClassModel* model) { release_block(model); }
