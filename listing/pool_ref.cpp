// The reference text that the bytecode listing prints behind a pool operand:
// constants as "{KIND: value}", classes dotted, fields and methods as
// source-style signatures.
//
// Malformed models: every index inside an entry goes through pool_entry_at (an
// index at or past pool_count reads as the empty slot 0), and every text
// through shown_text (absent: "(null)"; a number's word: the empty text). A
// reference whose NameAndType has no descriptor shows "(null)" as its type and,
// for a method, an empty parameter list.
#include <cstdio>
#include <cstring>

#include "listing/listing.h"
#include "listing/text.h"

namespace {

// Texts longer than this are cut here; the buffer is never written past.
constexpr size_t kReferenceLimit = 4095;

char g_reference[kReferenceLimit + 1];
constexpr char kEmptyText[] = "";

// Appends to the reference buffer, cutting at the limit.
struct ReferenceWriter {
    size_t used = 0;

    void add(const char* s, size_t n) {
        if (n > kReferenceLimit - used) n = kReferenceLimit - used;
        std::memcpy(g_reference + used, s, n);
        used += n;
    }
    void add(const char* s) { add(s, std::strlen(s)); }
    void add_i(int32_t v) {
        char s[12];
        char* p = s + sizeof s;
        uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        do {
            *--p = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (v < 0) *--p = '-';
        add(p, static_cast<size_t>(s + sizeof s - p));
    }
    void add_g(double v) {
        char s[64];
        int n = std::snprintf(s, sizeof s, "%g", v);
        if (n > 0) add(s, static_cast<size_t>(n) < sizeof s ? static_cast<size_t>(n) : sizeof s - 1);
    }
    const char* finish() {
        g_reference[used] = 0;
        return g_reference;
    }
};

const char* text_at(const ClassModel* model, uint32_t index) {
    return shown_text(model, pool_entry_at(model, index).value);
}

// "{FIELD: type class.name" without the closing brace.
void add_field(ReferenceWriter& w, const ClassModel* model, const PoolEntry& ref) {
    const PoolEntry& nat = pool_entry_at(model, ref.second);
    w.add("{FIELD: ");
    w.add(nat.descriptor ? type_name(shown_text(model, nat.descriptor)) : "(null)");
    w.add(" ");
    w.add(text_at(model, ref.first));
    w.add(".");
    w.add(shown_text(model, nat.value));
    w.add("}");
}

// "{METHOD: return class.name(parameters)}". Every '(' met in the walk opens
// the list afresh, without a separator; a ')' or the end closes it.
void add_method(ReferenceWriter& w, const ClassModel* model, const PoolEntry& ref) {
    const PoolEntry& nat = pool_entry_at(model, ref.second);
    const char* d = nat.descriptor ? shown_text(model, nat.descriptor) : nullptr;
    w.add("{METHOD: ");
    if (d == nullptr) {
        w.add("(null)");
    } else {
        const char* close = std::strchr(d, ')');
        w.add(type_name(close ? close + 1 : d + std::strlen(d)));
    }
    w.add(" ");
    w.add(text_at(model, ref.first));
    w.add(".");
    w.add(shown_text(model, nat.value));
    w.add("(");
    if (const char* p = d ? std::strchr(d, '(') : nullptr) {
        // Once the text is full nothing more can show, so the walk stops
        // there: the work per reference stays bounded by the limit.
        while (*p != ')' && *p != 0 && w.used < kReferenceLimit) {
            if (*p == '(') {
                ++p;
                if (*p == ')') break;
            } else {
                w.add(", ");
            }
            w.add(type_name(p));
            p = skip_parameter_type(p);
        }
    }
    w.add(")}");
}

void dot_slashes(size_t used) {
    for (size_t i = 0; i < used; ++i)
        if (g_reference[i] == '/') g_reference[i] = '.';
}

}  // namespace

const char* format_pool_ref(int32_t index, const ClassModel* model) {
    if (index < 1 || index >= static_cast<int32_t>(model->pool_count)) return kEmptyText;
    const PoolEntry& e = model->pool[index];
    ReferenceWriter w;
    switch (e.tag) {
        case TAG_UTF8:
            return shown_text(model, e.value);
        case TAG_INTEGER:
            w.add("{INTEGER: ");
            w.add_i(static_cast<int32_t>(e.first));
            w.add("}");
            return w.finish();
        case TAG_FLOAT:
            w.add("{FLOAT: ");
            w.add_g(float_value(e));
            w.add("}");
            return w.finish();
        case TAG_LONG:
            w.add("{LONG: ");
            w.add(long_to_decimal(long_value(e)));
            w.add("}");
            return w.finish();
        case TAG_DOUBLE:
            w.add("{DOUBLE: ");
            w.add_g(double_value(e));
            w.add("}");
            return w.finish();
        case TAG_STRING:
            // The string's stored bytes, '/' kept, nothing escaped.
            w.add("{STRING: \"");
            w.add(shown_text(model, e.value));
            w.add("\"}");
            return w.finish();
        case TAG_CLASS:
            w.add("{CLASS: ");
            w.add(shown_text(model, e.value));
            w.add("}");
            break;
        case TAG_FIELDREF:
            add_field(w, model, e);
            break;
        case TAG_METHODREF:
        case TAG_INTERFACE_METHODREF:
            add_method(w, model, e);
            break;
        default:  // NameAndType, slot 0 and anything unknown render nothing
            return kEmptyText;
    }
    dot_slashes(w.used);
    return w.finish();
}
