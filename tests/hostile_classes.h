// Hand-assembled class files that together use every constant kind, every
// attribute the listing decodes and every instruction form, plus a few
// malformed shapes that a well-behaved compiler never writes. The mutation
// test damages them, the fuzzer starts from them, and they are useful before
// any compiled fixture exists.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "class_builder.h"

struct NamedClass {
    std::string name;
    std::vector<uint8_t> bytes;
};

namespace hostile {

// A growing code array with helpers for operands and switch alignment.
struct Code {
    std::vector<uint8_t> b;
    Code& op(std::initializer_list<uint8_t> bytes) {
        b.insert(b.end(), bytes);
        return *this;
    }
    Code& u2(uint32_t x) { return op({static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x)}); }
    Code& u4(uint32_t x) { return u2(x >> 16).u2(x & 0xFFFF); }
    Code& idx(uint8_t opcode, uint16_t index) { return op({opcode}).u2(index); }
    // Zero bytes up to the next multiple of 4, as a switch needs after its opcode.
    Code& pad() {
        while (b.size() % 4) b.push_back(0);
        return *this;
    }
    size_t at() const { return b.size(); }
};

// The pool and names shared by the richer classes below.
struct Pool {
    ClassBuilder cb;
    uint16_t this_class, super_class, runnable, string_class;
    uint16_t name_code, name_source_file, name_inner_classes, name_exceptions, name_constant_value, name_line_numbers,
        name_local_variables, name_deprecated, name_custom;
    uint16_t integer, float_, long_, double_, string, string_of_integer;
    uint16_t fieldref, methodref, interface_methodref, name_and_type;
    uint16_t field_name, field_descriptor, method_name, method_descriptor, init_name, void_descriptor;
    uint16_t local_name, local_descriptor, source_name;

    Pool() {
        this_class = cb.class_named("demo/Hostile");
        super_class = cb.class_named("java/lang/Object");
        runnable = cb.class_named("java/lang/Runnable");
        string_class = cb.class_named("[Ljava/lang/String;");
        name_code = cb.utf8("Code");
        name_source_file = cb.utf8("SourceFile");
        name_inner_classes = cb.utf8("InnerClasses");
        name_exceptions = cb.utf8("Exceptions");
        name_constant_value = cb.utf8("ConstantValue");
        name_line_numbers = cb.utf8("LineNumberTable");
        name_local_variables = cb.utf8("LocalVariableTable");
        name_deprecated = cb.utf8("Deprecated");
        name_custom = cb.utf8("org.example.Custom");
        integer = cb.integer(-42);
        float_ = cb.float_(1.5f);
        long_ = cb.long_(-5);
        double_ = cb.double_(2.5);
        source_name = cb.utf8("Hostile.java");
        uint16_t text = cb.utf8("a/b \xC3\xA9 \xE2\x82\xAC end");
        string = cb.string(text);
        string_of_integer = cb.string(integer);  // a String naming a number
        field_name = cb.utf8("count");
        field_descriptor = cb.utf8("[[J");
        method_name = cb.utf8("run");
        method_descriptor = cb.utf8("(I[JLjava/lang/String;)Z");
        init_name = cb.utf8("<init>");
        void_descriptor = cb.utf8("()V");
        local_name = cb.utf8("this");
        local_descriptor = cb.utf8("Ldemo/Hostile;");
        name_and_type = cb.name_and_type(method_name, method_descriptor);
        uint16_t field_nat = cb.name_and_type(field_name, field_descriptor);
        fieldref = cb.fieldref(this_class, field_nat);
        methodref = cb.methodref(this_class, name_and_type);
        interface_methodref = cb.interface_methodref(runnable, name_and_type);
        cb.this_class = this_class;
        cb.super_class = super_class;
    }
};

// A method body with one instruction of every form: plain, byte and short
// immediates, narrow and wide pool indexes, local indexes with and without
// wide, iinc both ways, every branch width, both switches, newarray with a
// known and an unknown type, the interface call, multianewarray and the
// unrecognised opcodes.
inline std::vector<uint8_t> every_form_code(const Pool& p) {
    Code c;
    c.op({0x00, 0x02, 0x0F, 0x1A, 0x2A, 0x3B, 0x4E, 0x5A, 0x60, 0x83, 0x85, 0x98});
    c.op({0x10, 0xFF}).op({0x11, 0x80, 0x00});
    c.op({0x12, static_cast<uint8_t>(p.integer)});
    c.idx(0x13, p.string).idx(0x14, p.long_).idx(0x14, p.double_).idx(0x13, p.float_);
    c.idx(0xB2, p.fieldref).idx(0xB3, p.fieldref).idx(0xB4, p.fieldref).idx(0xB5, p.fieldref);
    c.idx(0xB6, p.methodref).idx(0xB7, p.methodref).idx(0xB8, p.methodref);
    c.idx(0xB9, p.interface_methodref).op({0x02, 0x00});
    c.idx(0xBB, p.this_class).idx(0xBD, p.string_class).idx(0xC0, p.super_class).idx(0xC1, p.runnable);
    c.idx(0xC5, p.string_class).op({0x02});
    c.op({0xBC, 0x0A}).op({0xBC, 0x03});
    c.op({0x15, 0xFF}).op({0x16, 0x01}).op({0x17, 0x02}).op({0x18, 0x03}).op({0x19, 0x04});
    c.op({0x36, 0x05}).op({0x37, 0x06}).op({0x38, 0x07}).op({0x39, 0x08}).op({0x3A, 0x09}).op({0xA9, 0x01});
    c.op({0xC4, 0x15, 0x01, 0x00});                                                    // wide iload 256
    c.op({0x84, 0x05, 0xFF});                                                          // iinc 5, -1
    c.op({0xC4, 0x84, 0x01, 0x2C, 0xFF, 0xFE});                                        // wide iinc 300, -2
    c.op({0xC4, 0x00, 0x15, 0x00, 0x01});                                              // wide, nop, then a wide iload
    for (uint8_t branch = 0x99; branch <= 0xA8; ++branch) c.op({branch, 0xFF, 0xFD});  // backward
    c.op({0xC6, 0x00, 0x03}).op({0xC7, 0x00, 0x03});
    c.op({0xC8}).u4(5).op({0xC9}).u4(0xFFFFFFFC);
    size_t ts = c.at();
    c.op({0xAA}).pad().u4(static_cast<uint32_t>(-static_cast<int32_t>(ts))).u4(static_cast<uint32_t>(-1)).u4(1);
    c.u4(8).u4(12).u4(16);
    c.op({0xAB}).pad().u4(20).u4(2).u4(static_cast<uint32_t>(-7)).u4(3).u4(100000).u4(4);
    c.op({0xBA, 0xCA, 0xFE, 0xFF});
    c.op({0xAC, 0xB1});
    return c.b;
}

// Every attribute kind in every place it can stand: SourceFile, InnerClasses
// and an unknown attribute on the class; ConstantValue of each constant kind
// and Deprecated on fields; Code (with its exception table and the nested
// LineNumberTable, LocalVariableTable, an unknown attribute and a Code nested
// in the Code) and Exceptions on methods.
inline std::vector<uint8_t> every_attribute_class() {
    Pool p;
    ClassBuilder& cb = p.cb;
    auto u2 = [](uint16_t a) { return Bytes().u2(a).v; };
    uint16_t constants[] = {p.integer, p.float_, p.long_, p.double_, p.string, p.string_of_integer, p.this_class, 0};
    uint16_t access = 0x0019;
    for (uint16_t k : constants) {
        cb.fields.push_back({access, p.field_name, p.field_descriptor, {{p.name_constant_value, u2(k)}}});
        access ^= 0x0008;  // alternate static and instance
    }
    cb.fields.push_back(
        {0x00C2, p.field_name, p.local_descriptor, {{p.name_deprecated, {}}, {p.name_custom, {1, 2, 3}}}});

    Bytes lines;
    lines.u2(3).u2(0).u2(10).u2(4).u2(11).u2(200).u2(65535);
    Bytes locals;
    locals.u2(2).u2(4).u2(10).u2(p.local_name).u2(p.local_descriptor).u2(0);
    locals.u2(0).u2(65535).u2(p.field_name).u2(p.field_descriptor).u2(1);
    std::vector<uint8_t> inner_code =
        code_body(1, 1, {0x03, 0xAC}, {}, {{p.name_line_numbers, Bytes().u2(1).u2(0).u2(7).v}});
    std::vector<uint8_t> code = every_form_code(p);
    std::vector<ExceptionEntry> handlers = {{0, 10, 12, p.runnable}, {2, 4, 6, 0}};
    std::vector<AttrSpec> nested = {{p.name_line_numbers, lines.v},
                                    {p.name_local_variables, locals.v},
                                    {p.name_custom, std::vector<uint8_t>(17, 0xA5)},
                                    {p.name_code, inner_code}};
    Bytes exceptions;
    exceptions.u2(2).u2(p.runnable).u2(0);
    cb.methods.push_back(
        {0x0009,
         p.method_name,
         p.method_descriptor,
         {{p.name_code, code_body(4, 400, code, handlers, nested)}, {p.name_exceptions, exceptions.v}}});
    cb.methods.push_back({0x0001, p.init_name, p.void_descriptor, {{p.name_code, code_body(1, 1, {0x2A, 0xB1})}}});
    cb.methods.push_back({0x0500, p.method_name, p.void_descriptor, {}});

    Bytes inner;
    inner.u2(3);
    inner.u2(p.this_class).u2(p.super_class).u2(p.method_name).u2(0x0009);
    inner.u2(p.runnable).u2(0).u2(0).u2(0x0008);
    inner.u2(p.string_class).u2(p.this_class).u2(p.field_name).u2(0x0631);
    cb.attributes = {{p.name_source_file, u2(p.source_name)},
                     {p.name_inner_classes, inner.v},
                     {p.name_deprecated, {}},
                     {p.name_custom, {0x00, 0x0A, 0xFF}}};
    cb.interfaces = {p.runnable};
    return cb.build();
}

// Switches at each of the four alignments, one with a nonzero alignment byte,
// an empty tableswitch (low above high) and a lookupswitch with a negative
// npairs.
inline std::vector<uint8_t> switch_class() {
    Pool p;
    Code c;
    for (int lead = 0; lead < 4; ++lead) {
        for (int i = 0; i < lead; ++i) c.op({0x00});
        c.op({0xAA}).pad().u4(4).u4(0).u4(2).u4(1).u4(2).u4(3);
        c.op({0xAB}).pad().u4(4).u4(1).u4(9).u4(9);
    }
    c.op({0x00, 0xAA, 0x00, 0x07}).u4(1).u4(1).u4(0);          // nonzero alignment byte
    c.op({0xAA}).pad().u4(0).u4(1).u4(0);                      // low 1, high 0
    c.op({0xAB}).pad().u4(0).u4(0x80000000u);                  // npairs negative
    c.op({0xAA}).pad().u4(0).u4(0x80000000u).u4(0x7FFFFFFFu);  // a huge table, cut by the code's end
    p.cb.methods.push_back({0x0008, p.method_name, p.void_descriptor, {{p.name_code, code_body(1, 1, c.b)}}});
    return p.cb.build();
}

// Each instruction form cut short by the end of its code, one method each.
inline std::vector<uint8_t> cut_code_class() {
    Pool p;
    const std::vector<std::vector<uint8_t>> cuts = {
        {0x10},
        {0x11, 0x01},
        {0x12},
        {0x13, 0x00},
        {0xB9, 0x00, 0x01, 0x01},
        {0xC5, 0x00, 0x01},
        {0xBC},
        {0x15},
        {0xC4},
        {0xC4, 0x15, 0x00},
        {0x84, 0x01},
        {0xC4, 0x84, 0x00, 0x01, 0x00},
        {0x99, 0x00},
        {0xC8, 0x00, 0x00, 0x00},
        {0xAA, 0x00, 0x00},
        {0xAA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0xAB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00},
    };
    for (const auto& code : cuts)
        p.cb.methods.push_back({0x0001, p.method_name, p.void_descriptor, {{p.name_code, code_body(1, 1, code)}}});
    // Code attributes whose own counts run past their bytes.
    std::vector<uint8_t> body = code_body(1, 1, {0xB1});
    std::vector<uint8_t> long_code = body;
    long_code[7] = 0x40;  // code length beyond the attribute
    std::vector<uint8_t> many_handlers = body;
    many_handlers[10] = 0x10;  // exception count beyond the attribute
    std::vector<uint8_t> many_nested = body;
    many_nested[12] = 0x03;  // nested count beyond the attribute
    std::vector<uint8_t> negative_length = body;
    negative_length[4] = 0x80;
    for (auto* b : {&long_code, &many_handlers, &many_nested, &negative_length})
        p.cb.methods.push_back({0x0001, p.method_name, p.void_descriptor, {{p.name_code, *b}}});
    Bytes lines;
    lines.u2(5).u2(0).u2(1);  // five records announced, one present
    Bytes inner;
    inner.u2(2).u2(p.this_class);
    p.cb.attributes = {{p.name_line_numbers, lines.v},
                       {p.name_inner_classes, inner.v},
                       {p.name_source_file, {0x00}},
                       {p.name_exceptions, Bytes().u2(9).v},
                       {p.name_local_variables, Bytes().u2(1).u2(0).v},
                       {p.name_constant_value, {}}};
    return p.cb.build();
}

// Indexes that name the wrong things: a Class naming a higher Class, a String
// naming a Long's high half, a NameAndType naming numbers, member refs naming
// slot 0 and the last slot, attributes whose indexes name numbers, 0 and
// slots past the pool, and a Long in the second-to-last slot.
inline std::vector<uint8_t> wrong_index_class() {
    ClassBuilder cb;
    uint16_t fwd = cb.class_(3);                   // 1 names 3, a Class resolved later
    uint16_t self = cb.class_(2);                  // 2 names itself
    uint16_t name = cb.class_named("demo/Wrong");  // 3 -> 4
    uint16_t lng = cb.long_(0x123456789ABCLL);     // 5, 6
    uint16_t str = cb.string(static_cast<uint16_t>(lng + 1));
    uint16_t nat = cb.name_and_type(lng, static_cast<uint16_t>(lng + 1));
    uint16_t code = cb.utf8("Code");
    uint16_t cv = cb.utf8("ConstantValue");
    uint16_t lvt = cb.utf8("LocalVariableTable");
    uint16_t sf = cb.utf8("SourceFile");
    uint16_t ic = cb.utf8("InnerClasses");
    uint16_t ex = cb.utf8("Exceptions");
    uint16_t bad_ref = cb.methodref(0, 0);
    uint16_t nat_ref = cb.fieldref(str, nat);
    uint16_t self_ref = cb.interface_methodref(self, fwd);
    uint16_t dbl = cb.double_(-0.0);
    (void)name;
    uint16_t count = static_cast<uint16_t>(cb.next_slot);
    Code c;
    for (uint16_t i : {uint16_t(0), fwd, self, lng, static_cast<uint16_t>(lng + 1), str, nat, bad_ref, nat_ref,
                       self_ref, dbl, count, static_cast<uint16_t>(count + 1), uint16_t(0xFFFF)}) {
        c.idx(0x13, i).idx(0xB6, i).idx(0xB9, i).op({1, 0}).idx(0xC5, i).op({1});
        c.op({0x12, static_cast<uint8_t>(i)});
    }
    c.op({0xB1});
    Bytes locals;
    locals.u2(3).u2(0).u2(1).u2(lng).u2(dbl).u2(0).u2(0).u2(1).u2(0).u2(0).u2(1).u2(0).u2(1).u2(count).u2(0xFFFF).u2(2);
    Bytes inner;
    inner.u2(2).u2(lng).u2(count).u2(0xFFFF).u2(0xFFFF).u2(0).u2(0).u2(0).u2(0);
    std::vector<ExceptionEntry> handlers = {{0, 1, 2, lng}, {0, 1, 2, count}, {0, 1, 2, 0xFFFF}};
    cb.methods.push_back(
        {0x0008, self, dbl, {{code, code_body(1, 1, c.b, handlers, {{lvt, locals.v}, {0, {1}}, {count, {}}})}}});
    cb.methods.push_back({0x0000, 0, 0, {{ex, Bytes().u2(3).u2(lng).u2(count).u2(0xFFFF).v}}});
    for (uint16_t k : {uint16_t(0), fwd, lng, static_cast<uint16_t>(lng + 1), str, count, uint16_t(0xFFFF)})
        cb.fields.push_back({0x0008, lng, str, {{cv, Bytes().u2(k).v}}});
    cb.fields.push_back({0x0000, 0, 0, {}});
    cb.attributes = {{sf, Bytes().u2(lng).v}, {sf, Bytes().u2(count).v},
                     {sf, Bytes().u2(0).v},   {ic, inner.v},
                     {lng, {1, 2}},           {0, {}}};
    cb.this_class = fwd;
    cb.super_class = lng;
    return cb.build();
}

// Long texts: a class name past the type-name limit, a descriptor with many
// dimensions, and a method descriptor with many parameters.
inline std::vector<uint8_t> long_text_class() {
    ClassBuilder cb;
    std::string big(5000, 'a');
    for (size_t i = 7; i < big.size(); i += 8) big[i] = '/';
    uint16_t cls = cb.class_named(big);
    uint16_t field_name = cb.utf8(big);
    uint16_t deep = cb.utf8(std::string(300, '[') + "L" + big + ";");
    std::string params = "(";
    for (int i = 0; i < 250; ++i) params += "[[Ljava/lang/Object;";
    uint16_t method_descriptor = cb.utf8(params + ")L" + big + ";");
    uint16_t nat = cb.name_and_type(field_name, method_descriptor);
    uint16_t fnat = cb.name_and_type(field_name, deep);
    uint16_t mref = cb.methodref(cls, nat);
    uint16_t fref = cb.fieldref(cls, fnat);
    uint16_t str = cb.string(field_name);
    uint16_t code = cb.utf8("Code");
    Code c;
    c.idx(0xB6, mref).idx(0xB2, fref).idx(0xBB, cls).idx(0x13, str).op({0xB1});
    cb.fields.push_back({0x0001, field_name, deep, {}});
    cb.methods.push_back({0x0001, field_name, method_descriptor, {{code, code_body(1, 1, c.b)}}});
    cb.this_class = cls;
    return cb.build();
}

// Code attributes nested inside Code attributes, many levels deep.
inline std::vector<uint8_t> nested_code_class(int depth) {
    ClassBuilder cb;
    uint16_t code = cb.utf8("Code");
    uint16_t name = cb.utf8("m");
    uint16_t descriptor = cb.utf8("()V");
    std::vector<uint8_t> body = code_body(0, 0, {0xB1});
    for (int i = 0; i < depth; ++i) body = code_body(0, 0, {0xB1}, {}, {{code, body}});
    cb.methods.push_back({0x0000, name, descriptor, {{code, body}}});
    return cb.build();
}

// The smallest class: a pool of slot 0 only, every index 0.
inline std::vector<uint8_t> empty_class() {
    ClassBuilder cb;
    cb.access_flags = 0xFFFF;
    cb.fields.push_back({0xFFFF, 0, 0, {{0, {}}}});
    cb.methods.push_back({0xFFFF, 0, 0, {{0, {0xCA, 0xFE}}}});
    cb.attributes = {{0, {}}};
    cb.trailer = Bytes().u4(0xDEADBEEF);
    return cb.build();
}

// Texts that are not valid modified UTF-8, or stop early.
inline std::vector<uint8_t> odd_text_class() {
    ClassBuilder cb;
    const char* texts[] = {("ab\x80"
                            "c"),
                           "\xC0\x80zero",
                           "\xED\xA0\xBD\xED\xB8\x80",
                           "\xF0\x9F\x98\x80",
                           "\xE0\x80",
                           "\xC3",
                           "nul\0inside",
                           "%s%n%d",
                           "L;",
                           "[",
                           "(",
                           ")",
                           "(L",
                           "([[[",
                           "()",
                           "(I[J"};
    uint16_t first = 0;
    for (const char* t : texts) {
        size_t n = std::string_view(t) == "nul" ? 10 : std::strlen(t);
        uint16_t s = cb.utf8(std::string_view(t, n));
        if (!first) first = s;
        cb.string(s);
        cb.class_(s);
        cb.name_and_type(s, s);
    }
    uint16_t cv = cb.utf8("ConstantValue");
    for (uint16_t s = first; s < cb.next_slot; ++s) {
        cb.fields.push_back({0x0000, s, s, {{cv, Bytes().u2(s).v}}});
        cb.methods.push_back({0x0000, s, s, {}});
    }
    cb.this_class = static_cast<uint16_t>(first + 2);
    return cb.build();
}

// A well-formed class that uses the constant kinds of later format revisions
// the way an assembler would, since javac writes no Dynamic constant for
// plain Java: two Dynamic constants loaded by ldc and ldc2_w, a method handle
// of each of the nine reference kinds and a method type loaded by ldc_w, an
// invokedynamic, and the BootstrapMethods attribute they name. These bytes
// are kept as tests/fixtures/modern/classes/Condy.class together with
// javap's view of them.
inline std::vector<uint8_t> condy_class() {
    ClassBuilder cb;
    cb.major_version = 61;
    cb.this_class = cb.class_named("Condy");
    cb.super_class = cb.class_named("java/lang/Object");
    uint16_t code = cb.utf8("Code");
    uint16_t source_file = cb.utf8("SourceFile");
    uint16_t source_name = cb.utf8("Condy.java");
    uint16_t bootstrap_methods = cb.utf8("BootstrapMethods");
    uint16_t integer = cb.class_named("java/lang/Integer");
    uint16_t long_class = cb.class_named("java/lang/Long");
    // One call per statement: the slots follow the order of the statements,
    // whatever order a compiler evaluates call arguments in.
    uint16_t bootstraps = cb.class_named("java/lang/invoke/ConstantBootstraps");
    uint16_t get_static_final_nat =
        cb.name_and_type("getStaticFinal",
                         "(Ljava/lang/invoke/MethodHandles$Lookup;Ljava/lang/String;Ljava/lang/Class;Ljava/lang/Class;)"
                         "Ljava/lang/Object;");
    uint16_t get_static_final = cb.methodref(bootstraps, get_static_final_nat);
    uint16_t concat_factory = cb.class_named("java/lang/invoke/StringConcatFactory");
    uint16_t concat_nat = cb.name_and_type("makeConcatWithConstants",
                                           "(Ljava/lang/invoke/MethodHandles$Lookup;Ljava/lang/String;"
                                           "Ljava/lang/invoke/MethodType;Ljava/lang/String;[Ljava/lang/Object;)"
                                           "Ljava/lang/invoke/CallSite;");
    uint16_t concat = cb.methodref(concat_factory, concat_nat);
    uint16_t bsm_constant = cb.method_handle(6, get_static_final);
    uint16_t bsm_concat = cb.method_handle(6, concat);
    uint16_t max_int = cb.dynamic(0, cb.name_and_type("MAX_VALUE", "I"));
    uint16_t max_long = cb.dynamic(1, cb.name_and_type("MAX_VALUE", "J"));
    uint16_t indy = cb.invoke_dynamic(2, cb.name_and_type("makeConcatWithConstants", "(I)Ljava/lang/String;"));
    uint16_t recipe = cb.string(cb.utf8("\x01!"));

    uint16_t count_name = cb.utf8("count");
    uint16_t count_type = cb.utf8("I");
    uint16_t total_name = cb.utf8("total");
    uint16_t total_type = cb.utf8("J");
    uint16_t count = cb.fieldref(cb.this_class, cb.name_and_type(count_name, count_type));
    uint16_t total = cb.fieldref(cb.this_class, cb.name_and_type(total_name, total_type));
    uint16_t void_type = cb.utf8("()V");
    uint16_t to_string = cb.methodref(cb.super_class, cb.name_and_type("toString", "()Ljava/lang/String;"));
    uint16_t helper = cb.methodref(cb.this_class, cb.name_and_type(cb.utf8("helper"), void_type));
    uint16_t secret = cb.methodref(cb.this_class, cb.name_and_type(cb.utf8("secret"), void_type));
    uint16_t init = cb.methodref(cb.this_class, cb.name_and_type(cb.utf8("<init>"), void_type));
    uint16_t runnable = cb.class_named("java/lang/Runnable");
    uint16_t run = cb.interface_methodref(runnable, cb.name_and_type(cb.utf8("run"), void_type));
    uint16_t members[] = {count, total, count, total, to_string, helper, secret, init, run};
    uint16_t handles[9];
    for (uint8_t kind = 1; kind <= 9; ++kind) handles[kind - 1] = cb.method_handle(kind, members[kind - 1]);
    uint16_t method_type = cb.method_type(cb.utf8("(ILjava/lang/String;)[J"));

    Code handle_code;
    for (uint16_t h : handles) handle_code.idx(0x13, h).op({0x57});  // ldc_w, pop
    handle_code.idx(0x13, method_type).op({0xB0});                   // ldc_w, areturn
    Code concat_code;
    concat_code.op({0x1A}).idx(0xBA, indy).op({0x00, 0x00, 0xB0});  // iload_0, invokedynamic, areturn

    cb.fields.push_back({0x0000, count_name, count_type, {}});
    cb.fields.push_back({0x0008, total_name, total_type, {}});
    auto method = [&](std::string_view name, std::string_view descriptor, uint16_t stack, uint16_t locals,
                      const std::vector<uint8_t>& body) {
        cb.methods.push_back({0x0008, cb.utf8(name), cb.utf8(descriptor), {{code, code_body(stack, locals, body)}}});
    };
    method("max", "()I", 1, 0, {0x12, static_cast<uint8_t>(max_int), 0xAC});
    method("maxLong", "()J", 2, 0, Code().idx(0x14, max_long).op({0xAD}).b);
    method("handles", "()Ljava/lang/Object;", 1, 0, handle_code.b);
    method("concat", "(I)Ljava/lang/String;", 1, 1, concat_code.b);

    Bytes bootstrap;
    bootstrap.u2(3);
    bootstrap.u2(bsm_constant).u2(1).u2(integer);
    bootstrap.u2(bsm_constant).u2(1).u2(long_class);
    bootstrap.u2(bsm_concat).u2(1).u2(recipe);
    cb.attributes = {{source_file, Bytes().u2(source_name).v}, {bootstrap_methods, bootstrap.v}};
    return cb.build();
}

// The later constant kinds where a class nobody vouches for may put them: a
// method handle of every kind value from 0 to 10 and 255, naming members,
// a Utf8, a NameAndType, slot 0 and the last slot; Dynamic and InvokeDynamic
// naming no NameAndType, a Utf8 and a bootstrap number past the attribute;
// a MethodType, Module and Package naming numbers, a later MethodType and
// slot 0; every new kind behind ldc, ldc_w, ldc2_w and invokedynamic,
// invokedynamic on entries of other kinds and cut short by the code's end;
// BootstrapMethods whole, with arguments outside the pool, cut inside a
// record, nested in a Code attribute and on a field.
inline std::vector<uint8_t> later_kinds_class() {
    Pool p;
    ClassBuilder& cb = p.cb;
    uint16_t bootstrap_name = cb.utf8("BootstrapMethods");
    std::vector<uint16_t> handles;
    for (uint32_t kind : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 255u}) {
        uint16_t target = kind <= 4 ? p.fieldref : kind == 9 ? p.interface_methodref : p.methodref;
        handles.push_back(cb.method_handle(static_cast<uint8_t>(kind), target));
    }
    handles.push_back(cb.method_handle(5, p.method_name));    // a Utf8
    handles.push_back(cb.method_handle(6, p.name_and_type));  // a NameAndType
    handles.push_back(cb.method_handle(6, 0));
    uint16_t type = cb.method_type(p.method_descriptor);
    uint16_t type_of_later = cb.method_type(static_cast<uint16_t>(cb.next_slot + 1));  // resolved later
    uint16_t type_of_number = cb.method_type(p.long_);
    uint16_t type_of_nothing = cb.method_type(0);
    uint16_t dyn = cb.dynamic(0, p.name_and_type);
    uint16_t dyn_far = cb.dynamic(0xFFFF, p.name_and_type);  // no such bootstrap method
    uint16_t dyn_of_utf8 = cb.dynamic(1, p.method_name);
    uint16_t dyn_of_nothing = cb.dynamic(2, 0);
    uint16_t indy = cb.invoke_dynamic(1, p.name_and_type);
    uint16_t indy_of_class = cb.invoke_dynamic(3, p.this_class);
    uint16_t module = cb.module(cb.utf8("demo.mod"));
    uint16_t package = cb.package(cb.utf8("demo/pkg"));
    uint16_t module_of_number = cb.module(p.integer);
    uint16_t package_of_nothing = cb.package(0);
    uint16_t last = static_cast<uint16_t>(cb.next_slot);
    handles.push_back(cb.method_handle(7, last));  // names itself, the last slot

    std::vector<uint16_t> all = handles;
    all.insert(all.end(), {type,
                           type_of_later,
                           type_of_number,
                           type_of_nothing,
                           dyn,
                           dyn_far,
                           dyn_of_utf8,
                           dyn_of_nothing,
                           indy,
                           indy_of_class,
                           module,
                           package,
                           module_of_number,
                           package_of_nothing,
                           p.integer,
                           p.string,
                           p.methodref,
                           0,
                           static_cast<uint16_t>(last + 1),
                           0xFFFF});
    Code c;
    for (uint16_t i : all) {
        c.idx(0x13, i).idx(0x14, i).idx(0xBA, i).op({0x00, 0x00});
        if (i < 256) c.op({0x12, static_cast<uint8_t>(i)});
    }
    c.op({0xBA, 0x00});  // cut short by the end of the code

    Bytes bootstrap;
    bootstrap.u2(4);
    bootstrap.u2(handles[6]).u2(3).u2(type).u2(handles[2]).u2(p.string);
    bootstrap.u2(handles[5]).u2(0);
    bootstrap.u2(0).u2(2).u2(0xFFFF).u2(last + 1);  // indexes outside the pool
    bootstrap.u2(p.integer).u2(static_cast<uint32_t>(all.size()));
    for (uint16_t i : all) bootstrap.u2(i);
    Bytes cut;
    cut.u2(2).u2(handles[6]).u2(3).u2(type);  // three arguments announced, one present
    cb.attributes = {{bootstrap_name, bootstrap.v}, {bootstrap_name, cut.v}, {bootstrap_name, {}}};
    cb.methods.push_back(
        {0x0008,
         p.method_name,
         p.void_descriptor,
         {{p.name_code, code_body(1, 1, c.b, {}, {{bootstrap_name, Bytes().u2(1).u2(indy).u2(0).v}})}}});
    cb.fields.push_back({0x0008, p.field_name, p.field_descriptor, {{bootstrap_name, Bytes().u2(0).v}}});
    return cb.build();
}

// Stack maps in both layouts inside one Code attribute: a StackMapTable with
// every frame kind and every verification type (objects naming a class, an
// array class, a Utf8 and a number), a StackMap with the same types, and a
// StackMapTable whose reserved frame type makes it not fit.
inline std::vector<uint8_t> stack_map_class() {
    Pool p;
    ClassBuilder& cb = p.cb;
    uint16_t table_name = cb.utf8("StackMapTable");
    uint16_t old_name = cb.utf8("StackMap");
    auto all_types = [&](Bytes& b) {
        b.u1(0).u1(1).u1(2).u1(3).u1(4).u1(5).u1(6);
        b.u1(7).u2(p.this_class).u1(7).u2(p.string_class).u1(7).u2(p.field_name).u1(7).u2(p.integer);
        b.u1(8).u2(3);
    };
    constexpr uint32_t kAllTypes = 12;
    Bytes table;
    table.u2(9);
    table.u1(3);                                              // same
    table.u1(64 + 2).u1(7).u2(p.runnable);                    // same_locals_1_stack_item
    table.u1(247).u2(100).u1(8).u2(0);                        // same_locals_1_stack_item_extended
    table.u1(248).u2(1);                                      // chop 3
    table.u1(251).u2(70);                                     // same_extended
    table.u1(254).u2(2).u1(1).u1(3).u1(7).u2(p.super_class);  // append 3
    table.u1(255).u2(0).u2(kAllTypes);                        // full
    all_types(table);
    table.u2(kAllTypes);
    all_types(table);
    table.u1(255).u2(1).u2(0).u2(0);  // full, empty
    table.u1(0);
    Bytes old;
    old.u2(2);
    old.u2(0).u2(kAllTypes);
    all_types(old);
    old.u2(1).u1(1);
    old.u2(5).u2(0).u2(0);
    Bytes reserved;
    reserved.u2(2).u1(0).u1(200);
    std::vector<AttrSpec> nested = {{table_name, table.v}, {old_name, old.v}, {table_name, reserved.v}};
    cb.methods.push_back(
        {0x0008, p.method_name, p.void_descriptor, {{p.name_code, code_body(2, 12, {0x03, 0x3B, 0xB1}, {}, nested)}}});
    return cb.build();
}

}  // namespace hostile

inline std::vector<NamedClass> hand_built_classes() {
    return {
        {"every_attribute", hostile::every_attribute_class()},
        {"switches", hostile::switch_class()},
        {"cut_code", hostile::cut_code_class()},
        {"wrong_indexes", hostile::wrong_index_class()},
        {"long_texts", hostile::long_text_class()},
        {"nested_code", hostile::nested_code_class(40)},
        {"empty", hostile::empty_class()},
        {"odd_texts", hostile::odd_text_class()},
        {"condy", hostile::condy_class()},
        {"later_kinds", hostile::later_kinds_class()},
        {"stack_maps", hostile::stack_map_class()},
    };
}
