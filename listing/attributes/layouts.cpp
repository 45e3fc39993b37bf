// The readers of the attribute layouts (listing/attributes/layouts.h).
#include "listing/attributes/layouts.h"

#include "listing/text/text.h"

AttributeRecord nested_record(const ClassModel* model, const NestedAttribute& nested) {
    return {pool_entry_at(model, nested.name).value, nested.length, nested.data};
}

bool read_single(const AttributeRecord* a, uint32_t& value) {
    if (a->length < 2) return false;
    value = u2_at(a->data);
    return true;
}

bool read_enclosing_method(const AttributeRecord* a, EnclosingMethodView& view) {
    if (a->length < 4) return false;
    view.class_index = u2_at(a->data);
    view.method = u2_at(a->data + 2);
    return true;
}

// u2 max stack, u2 max locals, u4 code length L, L code bytes, the exception
// table (u2 count, 8 bytes a row), the nested attributes (u2 count, each a
// 6-byte header and its length).
bool read_code(const AttributeRecord* a, CodeView& view) {
    const uint64_t size = a->length;
    if (size < 8) return false;
    view.max_stack = u2_at(a->data);
    view.max_locals = u2_at(a->data + 2);
    view.code_length = u4_at(a->data + 4);
    view.code = a->data + 8;
    uint64_t pos = 8 + static_cast<uint64_t>(view.code_length);
    return read_counted(a->data, size, pos, view.exceptions) && read_counted(a->data, size, pos, view.attributes);
}

// u2 count, then per bootstrap method: u2 method handle index, u2 argument
// count a, a times u2 argument index.
bool read_bootstrap_methods(const AttributeRecord* a, Rows<BootstrapMethodRow>& methods) {
    return read_table(a, methods);
}

// u2 count, then per component: u2 name, u2 descriptor, u2 attribute count
// and the attributes.
bool read_record(const AttributeRecord* a, Rows<RecordComponentRow>& components) { return read_table(a, components); }

// u2 name, u2 flags, u2 version; then the requires (6 bytes each), exports
// and opens (u2 package, u2 flags, u2 count and that many u2 targets), uses
// (u2 each) and provides (u2 service, u2 count and that many u2
// implementations), each section after its u2 count.
bool read_module(const AttributeRecord* a, ModuleView& view) {
    const uint64_t size = a->length;
    if (size < 6) return false;
    view.name = u2_at(a->data);
    view.flags = static_cast<uint16_t>(u2_at(a->data + 2));
    view.version = u2_at(a->data + 4);
    uint64_t pos = 6;
    return read_counted(a->data, size, pos, view.required) && read_counted(a->data, size, pos, view.exports) &&
           read_counted(a->data, size, pos, view.opens) && read_counted(a->data, size, pos, view.uses) &&
           read_counted(a->data, size, pos, view.provides);
}

// u2 algorithm, u2 count, then per module: u2 module, u2 hash length n and
// the n bytes of the hash.
bool read_module_hashes(const AttributeRecord* a, ModuleHashesView& view) {
    if (a->length < 2) return false;
    view.algorithm = u2_at(a->data);
    uint64_t pos = 2;
    return read_counted(a->data, a->length, pos, view.hashes);
}
