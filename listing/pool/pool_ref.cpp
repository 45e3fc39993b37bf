// The reference text that the bytecode listing prints behind a pool operand:
// constants as "{KIND: value}", classes dotted, fields and methods as
// source-style signatures.
//
// The kinds that only the extended mode accepts, dotted like classes:
//   {METHODHANDLE: invokeStatic {METHOD: void Demo.run(int)}}
//   {METHODTYPE: void (int, java.lang.String)}
//   {DYNAMIC: int _, BOOTSTRAP=0}
//   {INVOKEDYNAMIC: java.lang.Runnable run(Demo), BOOTSTRAP=3}
//   {MODULE: java.base}   {PACKAGE: java.lang}
// The bootstrap number is the one the entry stores; the BootstrapMethods
// attribute numbers its lines the same way, and is not consulted here.
//
// Malformed models: every index inside an entry goes through pool_entry_at (an
// index at or past pool_count reads as the empty slot 0), and every text
// through shown_text (absent: "(null)"; a number's word: the empty text). A
// reference whose NameAndType has no descriptor shows "(null)" as its type and,
// for a method, an empty parameter list.
#include <cstring>

#include "classfile/reader.h"
#include "listing/attributes/layouts.h"
#include "listing/listing.h"
#include "listing/text/descriptor.h"
#include "listing/text/output.h"
#include "listing/text/text.h"

namespace {

constexpr char kEmptyText[] = "";

// Appends to the reference buffer, cutting at the limit; or, in krelx's
// listing (`stream`), writes each piece at once through out_escaped,
// whole, '/' written as '.' while `dotted`.
struct ReferenceWriter {
    Listing& lst;
    bool stream = false;
    bool dotted = true;
    size_t used = 0;
    bool in_bootstrap = false;  // writing the arguments of a bootstrap method

    // The type name of a descriptor: cut at the reference limit in krel's
    // listing (the buffer cuts it anyway), whole in krelx's, written straight
    // from the descriptor.
    void add_type(const char* descriptor) {
        if (stream) return out_type_name(lst.out, descriptor);
        add(type_name(lst, descriptor, kTypeNameLimit));
    }

    // True while more text can still show.
    bool open() const { return stream || used < kReferenceLimit; }

    void add(const char* s, size_t n) {
        if (stream) {
            out_escaped(lst.out, s, n, dotted);
            used += n;
            return;
        }
        if (n > kReferenceLimit - used) n = kReferenceLimit - used;
        std::memcpy(lst.scratch.reference.get() + used, s, n);
        used += n;
    }
    void add(const char* s) { add(s, std::strlen(s)); }
    // A piece of the reference's own text, which has nothing to escape.
    template <size_t N>
    void lit(const char (&s)[N]) {
        if (!stream) return add(s, N - 1);
        out_lit(lst.out, s);
        used += N - 1;
    }
    // A text between double quotes: as it stands in krel's listing, with
    // quotes escaped (out_quoted) in krelx's.
    void add_quoted(const char* s) {
        size_t n = std::strlen(s);
        if (stream) {
            out_quoted(lst.out, s, n);
            used += n + 2;
            return;
        }
        lit("\"");
        add(s, n);
        lit("\"");
    }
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
    void add_floating(const PoolEntry& e) {
        char s[kFloatingTextCapacity];
        add(s, format_floating(lst, e, s));
    }
    const char* finish() {
        lst.scratch.reference[used] = 0;
        return lst.scratch.reference.get();
    }
};

const char* text_at(const ClassModel* model, uint32_t index) {
    return shown_text(model, pool_entry_at(model, index).value);
}

// "{FIELD: type class.name" without the closing brace.
void add_field(ReferenceWriter& w, const ClassModel* model, const PoolEntry& ref) {
    const PoolEntry& nat = pool_entry_at(model, ref.second);
    w.lit("{FIELD: ");
    if (nat.descriptor)
        w.add_type(shown_text(model, nat.descriptor));
    else
        w.lit("(null)");
    w.lit(" ");
    w.add(text_at(model, ref.first));
    w.lit(".");
    w.add(shown_text(model, nat.value));
    w.lit("}");
}

// The return type of method descriptor `d`: the type after its first ')', or
// the empty type when it has none; "(null)" when d is absent.
void add_return_type(ReferenceWriter& w, const char* d) {
    if (d == nullptr) return w.lit("(null)");
    w.add_type(descriptor_result(d));
}

// "(parameters)" of method descriptor `d`. Every '(' met in the walk opens
// the list afresh, without a separator; a ')' or the end closes it.
void add_parameters(ReferenceWriter& w, const char* d) {
    w.lit("(");
    // Once the text is full nothing more can show, so the walk stops there:
    // the work per reference stays bounded by the limit.
    DescriptorParameter parameter;
    for (ParameterWalk walk = descriptor_parameters(d, ParenRule::EveryOpens);
         w.open() && next_parameter(walk, parameter);) {
        if (!parameter.opens) w.lit(", ");
        w.add_type(parameter.type);
    }
    w.lit(")");
}

// The descriptor of a NameAndType entry, or nullptr when it has none.
const char* descriptor_of(const ClassModel* model, const PoolEntry& nat) {
    return nat.descriptor ? shown_text(model, nat.descriptor) : nullptr;
}

// "<opening>return owner.name(parameters)", or without "owner." when owner is
// nullptr; the closing brace is the caller's.
void add_signature(ReferenceWriter& w, const char* opening, const ClassModel* model, const PoolEntry& nat,
                   const char* owner) {
    const char* d = descriptor_of(model, nat);
    w.add(opening);
    add_return_type(w, d);
    w.lit(" ");
    if (owner != nullptr) {
        w.add(owner);
        w.lit(".");
    }
    w.add(shown_text(model, nat.value));
    add_parameters(w, d);
}

// "{METHOD: return class.name(parameters)}".
void add_method(ReferenceWriter& w, const ClassModel* model, const PoolEntry& ref) {
    add_signature(w, "{METHOD: ", model, pool_entry_at(model, ref.second), text_at(model, ref.first));
    w.lit("}");
}

// The NameAndType entry that a Dynamic or InvokeDynamic names; any other kind
// reads as the empty slot, so its name and descriptor show as "(null)".
const PoolEntry& name_and_type_at(const ClassModel* model, uint32_t index) {
    const PoolEntry& e = pool_entry_at(model, index);
    return e.tag == PoolTag::NameAndType ? e : pool_entry_at(model, model->pool_count);
}

const char* write_pool_ref(Listing& lst, ReferenceWriter& w, int32_t index, const ClassModel* model);

// A call site shows at most this many arguments of its bootstrap method,
// then how many more there are, so that no listing grows by the product of
// its call sites and the arguments of one bootstrap method.
constexpr uint32_t kShownBootstrapArguments = 256;

// ", BOOTSTRAP=n}": the bootstrap method number as the entry stores it,
// whether or not the class has that many bootstrap methods. In the diff form,
// where that number would change with each call site added before it, the
// bootstrap method itself and its arguments: ", BOOTSTRAP=<method
// handle>(<argument>, ...)}"; the number only when the class has no such
// method, and for a Dynamic constant among the arguments of another
// bootstrap method (so that one call site shows one bootstrap method).
void add_bootstrap(ReferenceWriter& w, const ClassModel* model, const PoolEntry& e) {
    w.lit(", BOOTSTRAP=");
    const bool at_call_site = w.lst.style->bootstrap_at_call_sites && !w.in_bootstrap;
    const uint8_t* method = at_call_site ? bootstrap_method_at(w.lst, e.first) : nullptr;
    if (method == nullptr) {
        w.add_i(static_cast<int32_t>(e.first));
        w.lit("}");
        return;
    }
    w.in_bootstrap = true;
    auto add_entry = [&](uint32_t index) {
        if (const char* text = write_pool_ref(w.lst, w, static_cast<int32_t>(index), model)) w.add(text);
        w.dotted = true;
    };
    const BootstrapMethodRow row = BootstrapMethodRow::read(method);
    add_entry(row.method_handle);
    w.lit("(");
    uint32_t arguments = row.arguments.count;
    uint32_t shown = arguments < kShownBootstrapArguments ? arguments : kShownBootstrapArguments;
    uint32_t i = 0;
    for (IndexRow argument : row.arguments) {
        if (i == shown || !w.open()) break;
        if (i++ > 0) w.lit(", ");
        add_entry(argument.index);
    }
    if (shown < arguments) {
        w.lit(", ... ");
        w.add_i(static_cast<int32_t>(arguments - shown));
        w.lit(" more");
    }
    w.lit(")}");
    w.in_bootstrap = false;
}

void dot_slashes(Listing& lst, size_t used) {
    for (size_t i = 0; i < used; ++i)
        if (lst.scratch.reference[i] == '/') lst.scratch.reference[i] = '.';
}

}  // namespace

namespace {

// The reference text of slot `index` into `w`. Returns the text itself when it
// is one the model holds (a Utf8 entry's text) or the empty text, for the
// caller to print; nullptr when it went into `w`.
const char* write_pool_ref(Listing& lst, ReferenceWriter& w, int32_t index, const ClassModel* model) {
    if (index < 1 || index >= static_cast<int32_t>(model->pool_count)) return kEmptyText;
    const PoolEntry& e = model->pool[index];
    switch (e.tag) {
        case PoolTag::Utf8: return shown_text(model, e.value);
        case PoolTag::Integer:
            w.lit("{INTEGER: ");
            w.add_i(static_cast<int32_t>(e.first));
            w.lit("}");
            return nullptr;
        case PoolTag::Float:
            w.lit("{FLOAT: ");
            w.add_floating(e);
            w.lit("}");
            return nullptr;
        case PoolTag::Long:
            w.lit("{LONG: ");
            w.add(long_to_decimal(lst, long_value(e)));
            w.lit("}");
            return nullptr;
        case PoolTag::Double:
            w.lit("{DOUBLE: ");
            w.add_floating(e);
            w.lit("}");
            return nullptr;
        case PoolTag::String:
            // The string's stored bytes, '/' kept; krelx escapes them,
            // quotes included.
            w.dotted = false;
            w.lit("{STRING: ");
            w.add_quoted(shown_text(model, e.value));
            w.lit("}");
            return nullptr;
        case PoolTag::Class:
            w.lit("{CLASS: ");
            w.add(shown_text(model, e.value));
            w.lit("}");
            break;
        case PoolTag::Fieldref: add_field(w, model, e); break;
        case PoolTag::Methodref:
        case PoolTag::InterfaceMethodref: add_method(w, model, e); break;
        case PoolTag::MethodHandle: {
            // The kind, then the field or method text of the member it
            // names; nothing more when it names another kind of entry.
            const PoolEntry& member = pool_entry_at(model, e.second);
            w.lit("{METHODHANDLE: ");
            w.add(method_handle_kind_name(e.first));
            if (member.tag == PoolTag::Fieldref) {
                w.lit(" ");
                add_field(w, model, member);
            } else if (member.tag == PoolTag::Methodref || member.tag == PoolTag::InterfaceMethodref) {
                w.lit(" ");
                add_method(w, model, member);
            }
            w.lit("}");
            break;
        }
        case PoolTag::MethodType: {
            const char* d = e.value ? shown_text(model, e.value) : nullptr;
            w.lit("{METHODTYPE: ");
            add_return_type(w, d);
            w.lit(" ");
            add_parameters(w, d);
            w.lit("}");
            break;
        }
        case PoolTag::Dynamic: {
            const PoolEntry& nat = name_and_type_at(model, e.second);
            w.lit("{DYNAMIC: ");
            const char* d = descriptor_of(model, nat);
            if (d)
                w.add_type(d);
            else
                w.lit("(null)");
            w.lit(" ");
            w.add(shown_text(model, nat.value));
            add_bootstrap(w, model, e);
            break;
        }
        case PoolTag::InvokeDynamic:
            add_signature(w, "{INVOKEDYNAMIC: ", model, name_and_type_at(model, e.second), nullptr);
            add_bootstrap(w, model, e);
            break;
        case PoolTag::Module:
        case PoolTag::Package:
            w.add(e.tag == PoolTag::Module ? "{MODULE: " : "{PACKAGE: ");
            w.add(shown_text(model, e.value));
            w.lit("}");
            break;
        default:  // NameAndType, slot 0 and anything unknown render nothing
            return kEmptyText;
    }
    return nullptr;
}

}  // namespace

const char* format_pool_ref(Listing& lst, int32_t index, const ClassModel* model) {
    ReferenceWriter w{lst};
    if (const char* text = write_pool_ref(lst, w, index, model)) return text;
    const PoolEntry& e = model->pool[index];
    if (e.tag != PoolTag::String) dot_slashes(lst, w.used);
    return w.finish();
}

void print_pool_ref(Listing& lst, int32_t index, const ClassModel* model) {
    if (!krelx_listing(lst)) return out_str(lst.out, format_pool_ref(lst, index, model));
    ReferenceWriter w{lst};
    w.stream = true;
    if (const char* text = write_pool_ref(lst, w, index, model)) out_listed_text(lst, text);
}
