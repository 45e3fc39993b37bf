// The generic-signature reader on hand-written signatures: the form each text
// reads as and its source form, worked out by hand from the signature
// grammar; malformed texts, which show as they are stored; the depth bound.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "listing/attributes/signature.h"
#include "test_support.h"

namespace {

// Each text is copied into a heap block of exactly its length and the
// terminator, so that a read past the terminator is an out-of-bounds read
// that the sanitizer build reports.
struct ExactText {
    std::unique_ptr<char[]> bytes;
    explicit ExactText(const std::string& s) : bytes(new char[s.size() + 1]) {
        std::memcpy(bytes.get(), s.c_str(), s.size() + 1);
    }
    const char* get() const { return bytes.get(); }
};

const char* form_name(SignatureForm f) {
    switch (f) {
        case SignatureForm::Class: return "CLASS";
        case SignatureForm::Method: return "METHOD";
        case SignatureForm::Type: return "TYPE";
        case SignatureForm::Unparsed: break;
    }
    return "UNPARSED";
}

std::string shown(const std::string& text, SignatureForm form) {
    ExactText t(text);
    return capture([&](Listing& lst) { print_signature(lst, t.get(), form); });
}

std::string repeated(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

struct Case {
    std::string text;
    SignatureForm form;  // as found by shape, not first tried as a class signature
    std::string source;
};

}  // namespace

TEST(SignatureReader, SourceForms) {
    using F = SignatureForm;
    const Case cases[] = {
        // Reference types.
        {"Ljava/lang/String;", F::Type, "java.lang.String"},
        {"TT;", F::Type, "T"},
        {"[[I", F::Type, "int[][]"},
        {"[TT;", F::Type, "T[]"},
        {"Ljava/util/List<*>;", F::Type, "java.util.List<?>"},
        {"Ljava/util/List<-TT;>;", F::Type, "java.util.List<? super T>"},
        {"Ljava/util/Map<Ljava/lang/String;+Ljava/lang/Number;>;", F::Type,
         "java.util.Map<java.lang.String, ? extends java.lang.Number>"},
        {"Ljava/util/Map$Entry<TK;TV;>;", F::Type, "java.util.Map$Entry<K, V>"},
        {"LOuter<TA;>.Inner<TB;>.Deep;", F::Type, "Outer<A>.Inner<B>.Deep"},
        {"Lp/Outer.Inner<[J>;", F::Type, "p.Outer.Inner<long[]>"},
        {"Lp/q/R<Lx/Y<[[Lz/W;>;>;", F::Type, "p.q.R<x.Y<z.W[][]>>"},
        {"[Ljava/util/Map<Ljava/lang/String;+TB;>;", F::Type, "java.util.Map<java.lang.String, ? extends B>[]"},
        {"Lcaf\xc3\xa9;", F::Type, "caf\xc3\xa9"},
        // Names are escaped: the line stays one line.
        {"LBad\nName<TA\\B;>;", F::Type, "Bad\\nName<A\\\\B>"},
        {"L\xc0\x80;", F::Type, "\\u0000"},
        // Methods: type parameters, result, parameters, thrown types.
        {"()V", F::Method, "void ()"},
        {"(BCDFIJSZ)V", F::Method, "void (byte, char, double, float, int, long, short, boolean)"},
        {"<T:Ljava/lang/Object;>(TT;[TT;I)TT;", F::Method, "<T extends java.lang.Object> T (T, T[], int)"},
        {"<T::Ljava/lang/Comparable<-TT;>;>([TT;Ljava/util/Map<Ljava/lang/String;+Ljava/lang/Number;>;)"
         "Ljava/util/List<TT;>;^TE;",
         F::Method,
         "<T extends java.lang.Comparable<? super T>> java.util.List<T> (T[], java.util.Map<java.lang.String, ? "
         "extends java.lang.Number>) throws E"},
        {"<E:Ljava/lang/Exception;>(TE;)V^TE;^Ljava/io/IOException;", F::Method,
         "<E extends java.lang.Exception> void (E) throws E, java.io.IOException"},
        {"<A:Ljava/lang/Object;B::LI1;:LI2<TA;>;>()[I", F::Method,
         "<A extends java.lang.Object, B extends I1 & I2<A>> int[] ()"},
        {"<T:>()V", F::Method, "<T> void ()"},
        {"<C:TB;>(TC;)Ljava/util/Map<TB;TC;>;", F::Method, "<C extends B> java.util.Map<B, C> (C)"},
        // Class signatures: type parameters, superclass, interfaces.
        {"<K:Ljava/lang/Object;V:Ljava/lang/Object;>Ljava/util/AbstractMap<TK;TV;>;Ljava/util/Map<TK;TV;>;", F::Class,
         "<K extends java.lang.Object, V extends java.lang.Object> extends java.util.AbstractMap<K, V> implements "
         "java.util.Map<K, V>"},
        {"Ljava/lang/Object;Ljava/lang/Runnable;Ljava/io/Serializable;", F::Class,
         "extends java.lang.Object implements java.lang.Runnable, java.io.Serializable"},
        {"<T:Ljava/lang/Number;:Ljava/lang/Comparable<TT;>;>Ljava/lang/Object;", F::Class,
         "<T extends java.lang.Number & java.lang.Comparable<T>> extends java.lang.Object"},
        // Long arrays are a loop, not a recursion.
        {repeated("[", 300) + "TT;", F::Type, std::string("T") + repeated("[]", 300)},
        // The deepest nesting that reads: kSignatureDepthLimit reference types.
        {repeated("Ljava/util/List<", kSignatureDepthLimit - 1) + "TT;" + repeated(">;", kSignatureDepthLimit - 1),
         F::Type,
         repeated("java.util.List<", kSignatureDepthLimit - 1) + "T" + repeated(">", kSignatureDepthLimit - 1)},
    };
    for (const Case& c : cases) {
        ExactText t(c.text);
        EXPECT_STREQ(form_name(find_signature_form(t.get(), false)), form_name(c.form)) << c.text;
        EXPECT_EQ(shown(c.text, c.form), c.source) << c.text;
    }
}

TEST(SignatureReader, MalformedTextsShowAsStored) {
    const std::string texts[] = {
        "",
        "Ljava/lang/String",                   // no ';'
        "L;",                                  // no name
        "Ljava//String;",                      // an empty package name
        "Ljava/util/List<>;",                  // no type argument
        "Ljava/util/List<Ljava/lang/String;",  // arguments not closed
        "Ljava/util/List<+>;",                 // a wildcard bound that is not there
        "Ljava/util/List<I>;",                 // a primitive as a type argument
        "LA<TT;>.;",                           // an empty inner class name
        "TT",                                  // a type variable without ';'
        "T;",                                  // a type variable without a name
        "I",                                   // a primitive is no reference type
        "[",                                   // an array without its element
        "[V",                                  // nor is void an element
        "Ljava/lang/String;X",                 // something after the type
        "(I)",                                 // no result
        "(V)V",                                // void as a parameter
        "(I",                                  // parameters not closed
        "()V^I",                               // a primitive thrown
        "()V^",                                // nothing thrown
        "()V^[Ljava/lang/Exception;",          // an array thrown
        "<>()V",                               // no type parameter
        "<T>()V",                              // a type parameter without its ':'
        "<T:I>()V",                            // a primitive bound
        "<T::>()V",                            // an empty interface bound
        "<:Ljava/lang/Object;>()V",            // a type parameter without a name
        "<T:Ljava/lang/Object;>",              // type parameters and nothing else
        "<T:Ljava/lang/Object;>TT;",           // a class signature's superclass must be a class
        "LA;LB",                               // an interface not closed
        "LA;I",                                // an interface that is not a class
        "L\x01;\x02",                          // controls, escaped
        // One reference type deeper than the bound.
        repeated("Ljava/util/List<", kSignatureDepthLimit) + "TT;" + repeated(">;", kSignatureDepthLimit),
        // Far deeper: refused at the bound, without walking the rest.
        repeated("Ljava/util/List<", 30000),
    };
    for (const std::string& text : texts) {
        ExactText t(text);
        EXPECT_EQ(find_signature_form(t.get(), false), SignatureForm::Unparsed) << text;
        EXPECT_EQ(find_signature_form(t.get(), true), SignatureForm::Unparsed) << text;
        for (SignatureForm f : {SignatureForm::Class, SignatureForm::Method, SignatureForm::Type})
            EXPECT_FALSE(reads_as_signature(t.get(), f)) << text;
    }
    EXPECT_EQ(shown("L\x01;\x02", SignatureForm::Unparsed), "L\\u0001;\\u0002");
    EXPECT_EQ(shown("<T>()V", SignatureForm::Unparsed), "<T>()V");
    EXPECT_EQ(capture([](Listing& lst) { print_signature(lst, nullptr, SignatureForm::Unparsed); }), "(null)");
    EXPECT_EQ(find_signature_form(nullptr, true), SignatureForm::Unparsed);
}

// A class signature that names only its superclass is also a reference type:
// the class's own Signature tries the class form first, everything else the
// reference type first.
TEST(SignatureReader, ClassFormFirstOnlyWhenAsked) {
    const struct {
        const char* text;
        bool class_first;
        SignatureForm form;
        const char* source;
    } cases[] = {
        {"Ljava/lang/Enum<LE;>;", true, SignatureForm::Class, "extends java.lang.Enum<E>"},
        {"Ljava/lang/Enum<LE;>;", false, SignatureForm::Type, "java.lang.Enum<E>"},
        // Only a method signature reads as one, whichever comes first.
        {"()V", true, SignatureForm::Method, "void ()"},
        {"TT;", true, SignatureForm::Type, "T"},
        {"LA;LB;", false, SignatureForm::Class, "extends A implements B"},
    };
    for (const auto& c : cases) {
        ExactText t(c.text);
        SignatureForm form = find_signature_form(t.get(), c.class_first);
        EXPECT_STREQ(form_name(form), form_name(c.form)) << c.text << " " << c.class_first;
        EXPECT_EQ(shown(c.text, form), c.source) << c.text;
    }
}
