// The parts that the generic-signature reader yields (open_signature,
// next_signature_part) for hand-written texts, each part's role and text
// written out from the grammar; the texts it does not open; and the
// Signature attribute read from hand-assembled bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "class_builder.h"
#include "listing/attributes/signature.h"
#include "test_support.h"

namespace {

const char* role_name(SignatureRole role) {
    switch (role) {
        case SignatureRole::TypeParameters: return "TP";
        case SignatureRole::Superclass: return "SUPER";
        case SignatureRole::Interface: return "IF";
        case SignatureRole::Parameter: return "PARAM";
        case SignatureRole::Result: return "RESULT";
        case SignatureRole::Thrown: return "THROWN";
        case SignatureRole::Type: return "TYPE";
    }
    return "?";
}

// "ROLE#position=text" per part, separated by " | ", or "rejected". The
// text is copied into a block of exactly its bytes and the terminator.
std::string parts_trace(const std::string& text, SignatureForm form) {
    std::unique_ptr<char[]> exact(new char[text.size() + 1]);
    std::memcpy(exact.get(), text.c_str(), text.size() + 1);
    SignatureParts parts;
    if (!open_signature(exact.get(), form, parts)) return "rejected";
    std::string s;
    SignaturePiece piece;
    while (next_signature_part(parts, piece)) {
        if (!s.empty()) s += " | ";
        s += std::string(role_name(piece.role)) + "#" + std::to_string(piece.position) + "=" +
             std::string(piece.from, piece.to);
    }
    return s;
}

struct Case {
    const char* text;
    SignatureForm form;
    const char* parts;
};

constexpr SignatureForm kClass = SignatureForm::Class;
constexpr SignatureForm kMethod = SignatureForm::Method;
constexpr SignatureForm kType = SignatureForm::Type;

const Case kCases[] = {
    {"Ljava/lang/Object;", kClass, "SUPER#0=Ljava/lang/Object;"},
    {"<K:Ljava/lang/Object;V::Ljava/io/Serializable;>Ljava/util/AbstractMap<TK;TV;>;Ljava/util/Map<TK;TV;>;"
     "Ljava/lang/Cloneable;",
     kClass,
     "TP#0=<K:Ljava/lang/Object;V::Ljava/io/Serializable;> | SUPER#0=Ljava/util/AbstractMap<TK;TV;>; | "
     "IF#0=Ljava/util/Map<TK;TV;>; | IF#1=Ljava/lang/Cloneable;"},
    {"()V", kMethod, "RESULT#0=V"},
    {"<E:Ljava/lang/Exception;>(I[Ljava/lang/String;TE;)[J^TE;^Ljava/io/IOException;", kMethod,
     "TP#0=<E:Ljava/lang/Exception;> | PARAM#0=I | PARAM#1=[Ljava/lang/String; | PARAM#2=TE; | RESULT#0=[J | "
     "THROWN#0=TE; | THROWN#1=Ljava/io/IOException;"},
    {"(Ljava/util/List<+Ljava/lang/Number;>;)Ljava/util/Map<*-TT;>.Entry<TT;>;", kMethod,
     "PARAM#0=Ljava/util/List<+Ljava/lang/Number;>; | RESULT#0=Ljava/util/Map<*-TT;>.Entry<TT;>;"},
    {"[[TT;", kType, "TYPE#0=[[TT;"},
    {"Ljava/util/List<Ljava/lang/String;>;", kType, "TYPE#0=Ljava/util/List<Ljava/lang/String;>;"},
    // Malformed texts: none opens as the form named.
    {"", kClass, "rejected"},
    {"", kType, "rejected"},
    {"I", kClass, "rejected"},
    {"TT;", kClass, "rejected"},
    {"Ljava/lang/Object;I", kClass, "rejected"},
    {"<>Ljava/lang/Object;", kClass, "rejected"},
    {"<T>Ljava/lang/Object;", kClass, "rejected"},
    {"<T:I>Ljava/lang/Object;", kClass, "rejected"},
    {"(I", kMethod, "rejected"},
    {"()", kMethod, "rejected"},
    {"(V)V", kMethod, "rejected"},
    {"()V^I", kMethod, "rejected"},
    {"()V^[Ljava/lang/Exception;", kMethod, "rejected"},
    {"()VX", kMethod, "rejected"},
    {"I)V", kMethod, "rejected"},
    {"I", kType, "rejected"},
    {"Ljava/lang/Object;;", kType, "rejected"},
    {"Ljava/util/List<>;", kType, "rejected"},
    {"Ljava/lang/Object", kType, "rejected"},
    {"T;", kType, "rejected"},
    {"Ljava/lang/Object;", SignatureForm::Unparsed, "rejected"},
};

std::string repeated(const std::string& s, int count) {
    std::string r;
    for (int k = 0; k < count; ++k) r += s;
    return r;
}

}  // namespace

TEST(SignatureParts, PartsOfEachForm) {
    for (const Case& c : kCases) EXPECT_EQ(parts_trace(c.text, c.form), c.parts) << c.text;
}

// The depth bound holds in every part: a part nested 64 reference types
// deep reads (a run of '[' is one level), one more does not.
TEST(SignatureParts, DepthBoundInAPart) {
    auto nested = [](int levels) {
        return repeated("Ljava/util/List<", levels - 1) + "TT;" + repeated(">;", levels - 1);
    };
    std::string deep = nested(kSignatureDepthLimit);
    EXPECT_EQ(parts_trace("(" + deep + ")V", kMethod), "PARAM#0=" + deep + " | RESULT#0=V");
    EXPECT_EQ(parts_trace("()" + deep + "^" + deep, kMethod), "RESULT#0=" + deep + " | THROWN#0=" + deep);
    EXPECT_EQ(parts_trace("<T:" + deep + ">" + deep, kClass), "TP#0=<T:" + deep + "> | SUPER#0=" + deep);
    std::string deeper = nested(kSignatureDepthLimit + 1);
    EXPECT_EQ(parts_trace("(" + deeper + ")V", kMethod), "rejected");
    EXPECT_EQ(parts_trace("()V^" + deeper, kMethod), "rejected");
    EXPECT_EQ(parts_trace("Ljava/lang/Object;" + deeper, kClass), "rejected");
    EXPECT_EQ(parts_trace(deeper, kType), "rejected");
    EXPECT_EQ(parts_trace("(" + repeated("[", 300) + "TT;)V", kMethod),
              "PARAM#0=" + repeated("[", 300) + "TT; | RESULT#0=V");
}

// A part written on its own: a type parameter bounded by Object alone shows
// as its name, as source declares it; the whole form keeps every bound.
TEST(SignatureParts, PartsInSourceForm) {
    const char* text = "<T:Ljava/lang/Object;U:Ljava/lang/Object;:Ljava/lang/Comparable<TU;>;>([TT;)TU;";
    SignatureParts parts;
    ASSERT_TRUE(open_signature(text, kMethod, parts));
    std::vector<std::string> shown;
    SignaturePiece piece;
    while (next_signature_part(parts, piece))
        shown.push_back(capture([&](Listing& lst) { print_signature_part(lst, piece); }));
    EXPECT_EQ(shown,
              (std::vector<std::string>{"<T, U extends java.lang.Object & java.lang.Comparable<U>>", "T[]", "U"}));
    EXPECT_EQ(capture([&](Listing& lst) { print_signature(lst, text, kMethod); }),
              "<T extends java.lang.Object, U extends java.lang.Object & java.lang.Comparable<U>> U (T[])");
}

// A Signature attribute is a u2 index; it reads when it has those two
// bytes, names its text when the index is a Utf8 entry's, and is exact when
// it has nothing more.
TEST(SignatureParts, SignatureAttribute) {
    ClassBuilder b;
    uint16_t text = b.utf8("TT;");
    uint16_t number = b.integer(7);
    ParsedClass c(b.build(), PoolKinds::Extended);
    ASSERT_TRUE(c);
    struct Row {
        Bytes bytes;
        bool reads;
        uint32_t index;
        const char* text;
        bool exact;
    };
    const Row rows[] = {
        {Bytes(), false, 0, nullptr, false},
        {Bytes().u1(0), false, 0, nullptr, false},
        {Bytes().u2(text), true, text, "TT;", true},
        {Bytes().u2(text).u1(0), true, text, "TT;", false},
        {Bytes().u2(number), true, number, nullptr, true},
        {Bytes().u2(0), true, 0, nullptr, true},
        {Bytes().u2(0xFFFF), true, 0xFFFF, nullptr, true},
    };
    for (const Row& r : rows) {
        AttributeRecord a{nullptr, static_cast<uint32_t>(r.bytes.size()), r.bytes.v.data()};
        SignatureAttribute s;
        ASSERT_EQ(read_signature_attribute(c.model, &a, s), r.reads) << r.bytes.size() << " bytes";
        if (!r.reads) continue;
        EXPECT_EQ(s.index, r.index);
        EXPECT_EQ(s.text == nullptr ? "(none)" : std::string(s.text), r.text == nullptr ? "(none)" : r.text);
        EXPECT_EQ(s.exact, r.exact);
    }
}
