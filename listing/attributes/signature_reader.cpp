// The generic-signature reader (see signature.h for the source form and the
// bounds). One recursive reader of the grammar's types walks a part either
// silently, to find where it ends, or writing, once it is known to read; the
// walk over a form's parts (next_signature_part) reads each part silently,
// and every text is written part by part along that walk, each part as it is
// read, once the whole text has read silently (print_signature's caller
// checks it), so every step of a writing read has already succeeded in a
// silent one.
#include "listing/attributes/signature.h"

#include <cstring>
#include <string_view>

#include "classfile/reader.h"
#include "listing/attributes/layouts.h"
#include "listing/text/output.h"
#include "listing/text/text.h"

namespace {

// The base types a field, parameter or array element can be; their words
// are the descriptor's (base_type_name).
constexpr char kBaseTypeCodes[] = "BCDFIJSZ";

// The characters that end an identifier.
bool ends_identifier(char c) {
    return c == '.' || c == ';' || c == '[' || c == '/' || c == '<' || c == '>' || c == ':';
}

struct Reader {
    const char* p;
    const char* end;
    Output* write;  // nullptr: the silent walk
    int depth = 0;
    // A type parameter whose one bound is the class bound java.lang.Object
    // written as its name alone, as source declares it (the declarations
    // view); otherwise every stored bound is written.
    bool source_bounds = false;

    static constexpr std::string_view kObjectBound = "Ljava/lang/Object;";
    // At p: the class bound java.lang.Object with no interface bound after it.
    bool object_bound_alone() const {
        size_t n = kObjectBound.size();
        return static_cast<size_t>(end - p) >= n && std::string_view(p, n) == kObjectBound &&
               (static_cast<size_t>(end - p) == n || p[n] != ':');
    }

    bool at(char c) const { return p < end && *p == c; }
    bool take(char c) {
        if (!at(c)) return false;
        ++p;
        return true;
    }
    // The reader's own words and punctuation.
    template <size_t N>
    void put(const char (&s)[N]) const {
        if (write) out_lit(*write, s);
    }
    // Written escaped, '/' as '.'.
    void put_name(const char* from, const char* to) const {
        if (write) out_escaped(*write, from, static_cast<size_t>(to - from), true);
    }

    // One or more characters up to a separator or the end.
    bool identifier() {
        const char* start = p;
        while (p < end && !ends_identifier(*p)) ++p;
        return p != start;
    }

    // The base type (or with `void_allowed` also void) whose code stands at
    // p: stepped over and written.
    bool base_type(bool void_allowed) {
        if (p >= end || *p == 0) return false;
        if (std::strchr(kBaseTypeCodes, *p) == nullptr && !(void_allowed && *p == 'V')) return false;
        const char* name = base_type_name(*p++);
        if (write) out_str(*write, name);
        return true;
    }

    // A reference type, or a base type when `base_allowed`; one level deeper.
    bool type(bool base_allowed) {
        if (base_allowed && base_type(false)) return true;
        if (depth >= kSignatureDepthLimit) return false;
        ++depth;
        bool ok = reference_type();
        --depth;
        return ok;
    }

    bool reference_type() {
        if (at('L')) return class_type();
        if (take('T')) {
            const char* name = p;
            if (!identifier()) return false;
            put_name(name, p);
            return take(';');
        }
        if (at('[')) {
            const char* dims = p;
            while (at('[')) ++p;
            size_t count = static_cast<size_t>(p - dims);
            if (!type(true)) return false;
            for (size_t i = 0; i < count; ++i) put("[]");
            return true;
        }
        return false;
    }

    // L package/Name<args>.Inner<args>;
    bool class_type() {
        ++p;  // the 'L'
        const char* name = p;
        if (!identifier()) return false;
        while (take('/'))
            if (!identifier()) return false;
        put_name(name, p);
        if (at('<') && !type_arguments()) return false;
        while (take('.')) {
            put(".");
            name = p;
            if (!identifier()) return false;
            put_name(name, p);
            if (at('<') && !type_arguments()) return false;
        }
        return take(';');
    }

    // "<" item {item} ">", written "<item, item>": at least one item.
    template <typename Item>
    bool angle_list(Item item) {
        ++p;  // the '<'
        put("<");
        bool first = true;
        while (!take('>')) {
            if (!first) put(", ");
            first = false;
            if (!item()) return false;
        }
        put(">");
        return !first;
    }

    bool type_arguments() {
        return angle_list([this] {
            if (take('*')) {
                put("?");
                return true;
            }
            if (take('+'))
                put("? extends ");
            else if (take('-'))
                put("? super ");
            return type(false);
        });
    }

    // <Name:ClassBound:InterfaceBound...>, written "<Name extends A & B, ...>".
    bool type_parameters() {
        return angle_list([this] {
            const char* name = p;
            if (!identifier()) return false;
            put_name(name, p);
            // The class bound's ':' is there even when the bound is not.
            if (!at(':')) return false;
            bool any_bound = false;
            for (bool class_bound = true; take(':'); class_bound = false) {
                // The class bound may be empty; an interface bound may not.
                bool present = at('L') || at('T') || at('[');
                if (class_bound && source_bounds && object_bound_alone()) {
                    p += kObjectBound.size();
                    continue;
                }
                if (!present) {
                    if (class_bound) continue;
                    return false;
                }
                if (any_bound)
                    put(" & ");
                else
                    put(" extends ");
                any_bound = true;
                if (!type(false)) return false;
            }
            return true;
        });
    }

    // One part of a form, as its role reads.
    bool part(SignatureRole role) {
        switch (role) {
            case SignatureRole::TypeParameters: return at('<') && type_parameters();
            case SignatureRole::Parameter: return type(true);
            case SignatureRole::Result: return base_type(true) || type(false);
            case SignatureRole::Superclass:
            case SignatureRole::Interface: return at('L') && type(false);
            case SignatureRole::Thrown: return (at('L') || at('T')) && type(false);
            case SignatureRole::Type: return type(false);
        }
        return false;
    }
};

// Where a walk over a form's parts stands (SignatureParts::state).
namespace PartsState {
enum : uint8_t { Start, Superclass, Interfaces, OpenParameters, Parameters, Thrown, Done };
}  // namespace PartsState

bool take(SignatureParts& parts, char c) {
    if (parts.p == parts.end || *parts.p != c) return false;
    ++parts.p;
    return true;
}

// The next part of a walk, found before it is read: its role, its place
// among the parts of its role and the state after it.
struct PartStep {
    SignatureRole role;
    uint32_t position;
    uint8_t next;
};

// Steps over what stands before the next part ('(', ')', '^'); false after
// the last part, or when the text does not read (`parts.failed`).
bool next_part_step(SignatureParts& parts, PartStep& step) {
    if (parts.failed) return false;
    for (;;) {
        switch (parts.state) {
            case PartsState::Start:
                if (parts.form == SignatureForm::Type) {
                    step = {SignatureRole::Type, 0, PartsState::Done};
                    return true;
                }
                parts.state = parts.form == SignatureForm::Class ? PartsState::Superclass : PartsState::OpenParameters;
                if (parts.p != parts.end && *parts.p == '<') {
                    step = {SignatureRole::TypeParameters, 0, parts.state};
                    return true;
                }
                continue;
            case PartsState::Superclass: step = {SignatureRole::Superclass, 0, PartsState::Interfaces}; return true;
            case PartsState::Interfaces:
                if (parts.p == parts.end) return false;
                step = {SignatureRole::Interface, parts.count++, PartsState::Interfaces};
                return true;
            case PartsState::OpenParameters:
                if (!take(parts, '(')) {
                    parts.failed = true;
                    return false;
                }
                parts.state = PartsState::Parameters;
                continue;
            case PartsState::Parameters:
                if (!take(parts, ')')) {
                    step = {SignatureRole::Parameter, parts.count++, PartsState::Parameters};
                    return true;
                }
                parts.count = 0;
                step = {SignatureRole::Result, 0, PartsState::Thrown};
                return true;
            case PartsState::Thrown:
                if (!take(parts, '^')) return false;
                step = {SignatureRole::Thrown, parts.count++, PartsState::Thrown};
                return true;
            default: return false;
        }
    }
}

// Reads the part that next_part_step found, writing it in source form into
// `write` unless that is nullptr. A writing read is only made of a text that
// is known to read whole, so it never stops half written.
bool take_part(SignatureParts& parts, const PartStep& step, SignaturePiece& piece, Output* write = nullptr) {
    Reader r{parts.p, parts.end, write};
    if (!r.part(step.role)) {
        parts.failed = true;
        return false;
    }
    piece = SignaturePiece{step.role, parts.p, r.p, step.position};
    parts.p = r.p;
    parts.state = step.next;
    return true;
}

// Writes a part that take_part has read.
void write_part(Output& out, const SignaturePiece& piece, bool source_bounds) {
    Reader r{piece.from, piece.to, &out};
    r.source_bounds = source_bounds;
    r.part(piece.role);
}

// What stands around each part in the whole form's source text: before the
// first of its role, before each later one, after each. By SignatureRole.
struct RoleWords {
    SignatureRole role;
    std::string_view first;
    std::string_view rest;
    std::string_view after;
};
constexpr RoleWords kRoleWords[] = {
    {SignatureRole::TypeParameters, "", "", " "},
    {SignatureRole::Superclass, "extends ", "", ""},
    {SignatureRole::Interface, " implements ", ", ", ""},
    {SignatureRole::Parameter, "", ", ", ""},
    {SignatureRole::Result, "", "", ")"},  // written before the parameters, with " ("
    {SignatureRole::Thrown, " throws ", ", ", ""},
    {SignatureRole::Type, "", "", ""},
};
constexpr bool roles_in_order() {
    for (size_t i = 0; i < sizeof kRoleWords / sizeof kRoleWords[0]; ++i)
        if (static_cast<size_t>(kRoleWords[i].role) != i) return false;
    return true;
}
static_assert(roles_in_order(), "kRoleWords is indexed by SignatureRole");

const RoleWords& role_words(SignatureRole role) { return kRoleWords[static_cast<size_t>(role)]; }

void put_words(Output& out, std::string_view words) {
    if (!words.empty()) out_write(out, words.data(), words.size());
}

}  // namespace

bool next_signature_part(SignatureParts& parts, SignaturePiece& piece) {
    PartStep step;
    return next_part_step(parts, step) && take_part(parts, step, piece);
}

namespace {

// `parts` before the first part of `text`, unchecked.
void start_signature(const char* text, SignatureForm form, SignatureParts& parts) {
    parts = SignatureParts{text, text + std::strlen(text), form};
}

}  // namespace

bool open_signature(const char* text, SignatureForm form, SignatureParts& parts) {
    if (text == nullptr || form == SignatureForm::Unparsed) return false;
    start_signature(text, form, parts);
    SignatureParts check = parts;
    SignaturePiece piece;
    while (next_signature_part(check, piece)) {
    }
    return !check.failed && check.p == check.end;
}

bool reads_as_signature(const char* text, SignatureForm form) {
    SignatureParts parts;
    return open_signature(text, form, parts);
}

SignatureForm find_signature_form(const char* text, bool class_first) {
    if (class_first && reads_as_signature(text, SignatureForm::Class)) return SignatureForm::Class;
    for (SignatureForm form : {SignatureForm::Method, SignatureForm::Type, SignatureForm::Class})
        if (reads_as_signature(text, form)) return form;
    return SignatureForm::Unparsed;
}

void print_signature(Listing& lst, const char* text, SignatureForm form) {
    if (text == nullptr) return out_lit(lst.out, "(null)");
    // The caller has found that the text reads as `form` (Unparsed: as none),
    // so each part is written as it is read, without being checked once more.
    if (form == SignatureForm::Unparsed) return out_escaped(lst.out, text, std::strlen(text));
    SignatureParts parts;
    start_signature(text, form, parts);
    // A method's result is written before its parameters: found when the
    // first parameter (or the ')' when there is none) is reached.
    bool result_written = form != SignatureForm::Method;
    PartStep step;
    SignaturePiece piece;
    while (next_part_step(parts, step)) {
        if (!result_written && (step.role == SignatureRole::Parameter || step.role == SignatureRole::Result)) {
            SignaturePiece result{};
            SignatureParts ahead = parts;
            if (take_part(ahead, step, result)) {
                while (result.role != SignatureRole::Result && next_signature_part(ahead, result)) {
                }
            }
            write_part(lst.out, result, false);
            out_lit(lst.out, " (");
            result_written = true;
        }
        const RoleWords& words = role_words(step.role);
        put_words(lst.out, step.position == 0 ? words.first : words.rest);
        if (!take_part(parts, step, piece, step.role == SignatureRole::Result ? nullptr : &lst.out)) return;
        put_words(lst.out, words.after);
    }
}

void print_signature_part(Listing& lst, const SignaturePiece& piece) { write_part(lst.out, piece, true); }

bool read_signature_attribute(const ClassModel* model, const AttributeRecord* a, SignatureAttribute& signature) {
    uint32_t index;
    if (!read_single(a, index)) return false;
    signature.index = index;
    const PoolEntry& e = pool_entry_at(model, signature.index);
    signature.text = e.tag == PoolTag::Utf8 ? e.value : nullptr;
    signature.exact = a->length == 2;
    return true;
}
