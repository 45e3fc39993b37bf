// The generic-signature reader (see signature.h for the source form and the
// bounds). One recursive reader walks the text either silently, to find out
// whether it reads as a form, or writing, once it is known to: every step of
// the writing walk has already succeeded in the silent one.
#include "listing/attributes/signature.h"

#include <cstring>
#include <string_view>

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
    void put(const char* s) const {
        if (write) out_str(*write, s);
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
        put(base_type_name(*p++));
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
                put(any_bound ? " & " : " extends ");
                any_bound = true;
                if (!type(false)) return false;
            }
            return true;
        });
    }

    // [<...>] (params) result ^throws...
    bool method() {
        if (at('<')) {
            if (!type_parameters()) return false;
            put(" ");
        }
        if (!take('(')) return false;
        // The result is written before the parameters: they are first
        // stepped over silently, then written once the result is.
        const char* parameters = p;
        Output* saved = write;
        write = nullptr;
        bool ok = true;
        while (ok && !at(')')) ok = type(true);
        write = saved;
        if (!ok) return false;
        ++p;  // the ')'
        if (!base_type(true) && !type(false)) return false;
        const char* after_result = p;
        put(" (");
        p = parameters;
        for (bool first = true; !take(')'); first = false) {
            if (!first) put(", ");
            type(true);
        }
        put(")");
        p = after_result;
        for (bool first = true; take('^'); first = false) {
            put(first ? " throws " : ", ");
            if (!at('L') && !at('T')) return false;
            if (!type(false)) return false;
        }
        return true;
    }

    // [<...>] Superclass Interface...
    bool class_signature() {
        if (at('<')) {
            if (!type_parameters()) return false;
            put(" ");
        }
        put("extends ");
        if (!at('L') || !type(false)) return false;
        for (bool first = true; p < end; first = false) {
            put(first ? " implements " : ", ");
            if (!at('L') || !type(false)) return false;
        }
        return true;
    }

    bool part(SignaturePart which) {
        switch (which) {
            case SignaturePart::TYPE_PARAMETERS: return at('<') && type_parameters();
            case SignaturePart::TYPE: return type(true);
            case SignaturePart::RESULT: return base_type(true) || type(false);
        }
        return false;
    }

    bool read(SignatureForm form) {
        bool ok = false;
        switch (form) {
            case SignatureForm::CLASS: ok = class_signature(); break;
            case SignatureForm::METHOD: ok = method(); break;
            case SignatureForm::TYPE: ok = type(false); break;
            case SignatureForm::UNPARSED: break;
        }
        return ok && p == end;
    }
};

Reader reader_for(const char* text, Output* write) { return Reader{text, text + std::strlen(text), write}; }

}  // namespace

bool reads_as_signature(const char* text, SignatureForm form) {
    if (text == nullptr) return false;
    Reader r = reader_for(text, nullptr);
    return r.read(form);
}

SignatureForm find_signature_form(const char* text, bool class_first) {
    if (class_first && reads_as_signature(text, SignatureForm::CLASS)) return SignatureForm::CLASS;
    for (SignatureForm form : {SignatureForm::METHOD, SignatureForm::TYPE, SignatureForm::CLASS})
        if (reads_as_signature(text, form)) return form;
    return SignatureForm::UNPARSED;
}

void print_signature(Listing& lst, const char* text, SignatureForm form) {
    if (text == nullptr) return out_lit(lst.out, "(null)");
    if (form == SignatureForm::UNPARSED) return out_escaped(lst.out, text, std::strlen(text));
    Reader r = reader_for(text, &lst.out);
    r.read(form);
}

const char* skip_signature_part(const char* from, const char* end, SignaturePart part) {
    Reader r{from, end, nullptr};
    return r.part(part) ? r.p : nullptr;
}

void print_signature_part(Listing& lst, const char* from, const char* to, SignaturePart part) {
    Reader r{from, to, &lst.out};
    r.source_bounds = true;
    r.part(part);
}
