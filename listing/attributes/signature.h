// The generic-signature reader: a class, method or field signature as the
// Signature attribute stores it, written in source form.
//
//   class   <K, V extends java.lang.Number & java.io.Serializable> extends
//           java.util.AbstractMap<K, V> implements java.util.Map<K, V>
//   method  <T extends java.lang.Comparable<? super T>> java.util.List<T>
//           (T[], java.util.Map<java.lang.String, ? extends java.lang.Number>)
//           throws E, java.io.IOException
//   type    java.util.Map<java.lang.String, ? extends B>[]
//
// Source form: packages dotted, '$' kept as it stands in a name; type
// arguments in "<...>" separated by ", "; wildcards "?", "? extends X",
// "? super X"; a type variable by its name; arrays as "[]" after the element;
// primitives and void by their keywords; an inner class of a generic outer as
// "Outer<A>.Inner<B>". A type parameter shows "N extends B1 & B2 & ..." with
// its class bound (when present) and then its interface bounds as stored, or
// "N" alone with neither. A method shows its type parameters (if any), its
// result, " (", its parameters, ")" and " throws " with the thrown types; a
// class its type parameters (if any), "extends " and the superclass, and
// " implements " with the interfaces when there are any.
//
// Bounded: the reader looks at the bytes before the text's terminator only,
// and follows at most kSignatureDepthLimit nested reference types (a type
// argument, a bound, an array's element or a parameter each go one level
// deeper); a text nesting deeper does not read as a signature. A text reads
// as a form only when the whole of it does: nothing may follow. Where the
// grammar lets a bound's ':' be followed either by a type or by the next
// type parameter's name, a name starting with 'L', 'T' or '[' is read as the
// type. Names are written through out_escaped.
#pragma once

#include <cstdint>

#include "classfile/model.h"
#include "listing/context.h"

// How a text reads. Unparsed: as none of the three forms.
enum class SignatureForm : uint8_t { Unparsed, Class, Method, Type };

// Reference types nested deeper than this do not read.
constexpr int kSignatureDepthLimit = 64;

// True when the whole of `text` reads as a signature of `form` (Unparsed:
// always false). nullptr reads as nothing.
bool reads_as_signature(const char* text, SignatureForm form);

// The form `text` is shown in, found by its shape: a method signature (only
// it holds a '('), else a reference type, else a class signature (a
// superclass and perhaps type parameters and interfaces); Unparsed when it
// reads as none. With `class_first` the class form is tried first, as for the
// class's own Signature: a class signature naming only its superclass reads
// as a reference type too, and the class form is the one meant there.
SignatureForm find_signature_form(const char* text, bool class_first);

// Writes `text` in the source form of `form`, which it must read as (the
// result of find_signature_form or of a true reads_as_signature). Unparsed
// writes the stored text as it stands, escaped ("(null)" for nullptr).
void print_signature(Listing& lst, const char* text, SignatureForm form);

// The parts of a signature, in the order the text holds them, each read
// whole by the one reader of the grammar:
//   class   [TypeParameters] Superclass Interface...
//   method  [TypeParameters] Parameter... Result Thrown...
//   type    Type
// TypeParameters is the whole "<...>"; Parameter a reference or base type;
// Result one type or void; the others one reference type (a Thrown one a
// class or a type variable).
enum class SignatureRole : uint8_t { TypeParameters, Superclass, Interface, Parameter, Result, Thrown, Type };

// One part: its role, its text [from, to) and its place among the parts of
// its role (from 0).
struct SignaturePiece {
    SignatureRole role;
    const char* from;
    const char* to;
    uint32_t position;
};

// Where a walk over a text's parts stands.
struct SignatureParts {
    const char* p = nullptr;
    const char* end = nullptr;
    SignatureForm form = SignatureForm::Unparsed;
    uint8_t state = 0;
    uint32_t count = 0;  // the parts of the current role so far
    bool failed = false;
};

// True, with `parts` before the first part, when the whole of `text` reads
// as `form` (as reads_as_signature).
bool open_signature(const char* text, SignatureForm form, SignatureParts& parts);
// The next part of a text that open_signature accepted; false after the last.
bool next_signature_part(SignatureParts& parts, SignaturePiece& piece);

// Writes a part in source form. Here a type parameter whose one bound is the
// class bound java.lang.Object shows as its name alone ("<T>"), as source
// declares it; "<T extends java.lang.Object & java.lang.Comparable<T>>" keeps
// its stored Object bound, which decides the erasure.
void print_signature_part(Listing& lst, const SignaturePiece& piece);

// A Signature attribute: a u2 pool index, which should name the Utf8 entry
// of the signature's text.
struct SignatureAttribute {
    uint32_t index = 0;
    const char* text = nullptr;  // nullptr: the index names no Utf8 entry
    bool exact = false;          // the attribute is those 2 bytes and no more
};
// False when the attribute is shorter than its 2 bytes; else true, with the
// index and the text it names. Bytes after the index are ignored.
bool read_signature_attribute(const ClassModel* model, const AttributeRecord* attribute, SignatureAttribute& signature);
