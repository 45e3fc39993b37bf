// The API comparison (compare/api.h) over pairs of classes assembled by hand:
// each case is a class in two versions, written as javac would write the
// Java source named beside it, and the kinds the rules of compatibility give
// for that change; the sides are builds in memory that count what is read
// of them. The kinds table is checked against docs/compare.md's table.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "class_builder.h"
#include "classfile/access_flags.h"
#include "compare/api.h"
#include "test_support.h"

namespace {

// One class file put together from the parts a case needs.
struct Cls {
    ClassBuilder b;
    // Pool index of this class's own Class entry. The constructor sets it once, and initializer()
    // uses it as the owner of the Fieldref it builds, so that the store is to a field of this same
    // class.
    uint16_t self;

    // A null `super` writes superclass index 0, the format's way of saying there is no superclass.
    // Interfaces still take the default, since a class file names java/lang/Object as the
    // superclass of an interface. ACC_SUPER is part of the default flags as it is on ordinary
    // compiled classes, so a caller that passes its own flags has to include it.
    explicit Cls(const std::string& name, const char* super = "java/lang/Object",
                 uint16_t flags = ACC_PUBLIC | ACC_SUPER) {
        b.major_version = 61;
        b.access_flags = flags;
        self = b.class_named(name);
        b.this_class = self;
        b.super_class = super ? b.class_named(super) : 0;
    }
    // Adds a direct superinterface as a Class entry; the class file stores the bare name, and type
    // arguments go in a separate Signature attribute. It returns the object, so that calls can be
    // chained in the order the entries should have in the file.
    Cls& implements(const std::string& name) {
        b.interfaces.push_back(b.class_named(name));
        return *this;
    }
    // The payload usually holds pool indices, and those mean something in this class's pool alone.
    // An attribute must therefore be made by the same Cls it is attached to: `b.field(...,
    // {b.constant_int(43)})`, not `a.constant_int(43)`, whose index would point at some other
    // entry of b's pool.
    AttrSpec attr(const std::string& name, const Bytes& data) { return AttrSpec(b.utf8(name), data.v); }
    // Members keep the order of the calls, which is how a case can present the same members in two
    // orders. The arguments are evaluated before the body runs, so the pool entries of the
    // attributes are made before those for the name and descriptor.
    Cls& field(uint16_t flags, const std::string& name, const std::string& descriptor,
               std::vector<AttrSpec> attributes = {}) {
        b.fields.push_back({flags, b.utf8(name), b.utf8(descriptor), std::move(attributes)});
        return *this;
    }
    // A method here has no Code attribute unless the caller passes one, and even a concrete
    // `public void m()` is written without a body. The cases rest on flags, descriptors and
    // attributes; initializer() is the one helper that writes instructions.
    Cls& method(uint16_t flags, const std::string& name, const std::string& descriptor,
                std::vector<AttrSpec> attributes = {}) {
        b.methods.push_back({flags, b.utf8(name), b.utf8(descriptor), std::move(attributes)});
        return *this;
    }
    Cls& attribute(AttrSpec a) {
        b.attributes.push_back(std::move(a));
        return *this;
    }
    // The attributes, by what they hold.
    AttrSpec signature(const std::string& text) { return attr("Signature", Bytes().u2(b.utf8(text))); }
    // ConstantValue holds a two-byte pool index, not the value. Two versions with the same
    // constant may therefore carry different bytes here, and a comparison has to resolve the index
    // in each class's own pool.
    AttrSpec constant_int(int32_t v) { return attr("ConstantValue", Bytes().u2(b.integer(v))); }
    AttrSpec constant_string(const std::string& v) { return attr("ConstantValue", Bytes().u2(b.string(b.utf8(v)))); }
    // Layout of Exceptions: a two-byte count, then one Class index per name. An empty list gives
    // an attribute with count 0 rather than no attribute, and CheckedExceptions relies on that
    // reading as a method that throws nothing.
    AttrSpec exceptions(std::initializer_list<const char*> names) {
        Bytes data;
        data.u2(static_cast<uint32_t>(names.size()));
        for (const char* n : names) data.u2(b.class_named(n));
        return attr("Exceptions", data);
    }
    // One annotation with its type and zero element pairs. This is the annotation form of the
    // mark, without the separate Deprecated attribute, so the case that uses it shows that the
    // annotation by itself is enough to report `deprecated`.
    AttrSpec deprecated() {
        return attr("RuntimeVisibleAnnotations", Bytes().u2(1).u2(b.utf8("Ljava/lang/Deprecated;")).u2(0));
    }
    // The payload is a single element_value: the tag byte 'I' and then the pool index of the
    // Integer. The tag belongs to an element of type int, so this goes with methods whose
    // descriptor is `()I`.
    AttrSpec default_int(int32_t v) { return attr("AnnotationDefault", Bytes().u1('I').u2(b.integer(v))); }
    // Has the same layout as Exceptions, a count and then Class indices. The presence of this
    // attribute is what makes a class sealed; the class file format has no access flag for it.
    AttrSpec permits(std::initializer_list<const char*> names) {
        Bytes data;
        data.u2(static_cast<uint32_t>(names.size()));
        for (const char* n : names) data.u2(b.class_named(n));
        return attr("PermittedSubclasses", data);
    }
    struct Inner {
        const char* inner;
        const char* outer;  // nullptr: none (a local or anonymous class)
        const char* name;   // nullptr: none (an anonymous class)
        // The access as written in the source. A class's own access_flags cannot say private,
        // protected or static, so for a nested class this row is the place where those are found.
        uint16_t flags;
    };
    // A row is four two-byte values: inner class, outer class, simple name, flags. A null outer or
    // name becomes index 0, the format's mark for none, which is how the local and anonymous rows
    // of ClassInApi are told from member classes.
    AttrSpec inner_classes(const std::vector<Inner>& rows) {
        Bytes data;
        data.u2(static_cast<uint32_t>(rows.size()));
        for (const Inner& r : rows)
            data.u2(b.class_named(r.inner))
                .u2(r.outer ? b.class_named(r.outer) : 0)
                .u2(r.name ? b.utf8(r.name) : 0)
                .u2(r.flags);
        return attr("InnerClasses", data);
    }
    // A static initializer whose code is `code` with each 0xb3 (putstatic)
    // followed by the two bytes of `field`'s Fieldref in this class, then return.
    Cls& initializer(Bytes code, const std::string& field, const std::string& descriptor) {
        // The Fieldref is made before the code is copied because its index becomes the operand of
        // the stores. One call handles one field: a second 0xb3 in `code` gets the same index.
        uint16_t ref = b.fieldref(self, b.name_and_type(field, descriptor));
        Bytes resolved;
        // Expands the stores byte by byte. With `code` 04 b3 and a Fieldref at index 0x0012, the
        // result is 04 b3 00 12 b1, five bytes. The scan looks at bytes and not at instructions,
        // so `code` must not hold 0xb3 as an operand, neither in a number nor in a pool index.
        for (uint8_t byte : code.v) {
            resolved.u1(byte);
            if (byte == 0xb3) resolved.u2(ref);
        }
        resolved.u1(0xb1);
        Bytes data;
        // Layout of Code: max stack, max locals, a four-byte code length, the code, then an empty
        // exception table and no nested attributes. A stack of 2 is needed for the long case,
        // since a long takes two stack slots; the int and String cases use one. No locals are
        // needed as the method is static and takes no arguments.
        data.u2(2).u2(0).u4(static_cast<uint32_t>(resolved.v.size())).raw(resolved).u2(0).u2(0);
        return method(ACC_STATIC, "<clinit>", "()V", {attr("Code", data)});
    }
    // @Retention(RetentionPolicy.<policy>) among the visible annotations.
    AttrSpec retention(const char* policy) {
        // One annotation with one element pair. The tag 'e' marks an enum value, which is stored
        // as two names, the descriptor of the enum type and the name of the constant. `policy` is
        // therefore the bare constant name, such as "CLASS".
        return attr("RuntimeVisibleAnnotations", Bytes()
                                                     .u2(1)
                                                     .u2(b.utf8("Ljava/lang/annotation/Retention;"))
                                                     .u2(1)
                                                     .u2(b.utf8("value"))
                                                     .u1('e')
                                                     .u2(b.utf8("Ljava/lang/annotation/RetentionPolicy;"))
                                                     .u2(b.utf8(policy)));
    }
    // Record components: (name, descriptor) pairs, no attributes.
    AttrSpec record(std::initializer_list<std::pair<const char*, const char*>> components) {
        // The trailing 0 of a component is its attribute count. Neither accessors nor the
        // canonical constructor are added to the class, so the record cases report the component
        // kinds alone, with no method changes beside them.
        Bytes data;
        data.u2(static_cast<uint32_t>(components.size()));
        for (const auto& [name, descriptor] : components) data.u2(b.utf8(name)).u2(b.utf8(descriptor)).u2(0);
        return attr("Record", data);
    }
    // Serializes the class as it stands and leaves the builder usable. Supertypes depends on this:
    // it takes the bytes of a class, adds a method to the same object, and takes the bytes again.
    std::vector<uint8_t> bytes() const { return b.build(); }
};

// A module-info: its directives as Java source writes them.
struct Module {
    struct Requires {
        const char* module;
        // Flags of this one dependency, such as ACC_TRANSITIVE or ACC_MANDATED. They are separate
        // from the flags of the module itself further down.
        uint16_t flags;
    };
    struct Exports {
        const char* package;
        // Empty means the package is exported or opened to everyone. Emptying the list therefore
        // widens an export, and putting a first name in it narrows one, the reverse of what the
        // length alone suggests.
        std::vector<const char*> to;
    };
    struct Provides {
        const char* service;
        std::vector<const char*> with;
    };
    const char* name = "m";
    uint16_t flags = 0;
    // The trailing underscore keeps the name clear of the C++ keyword `requires`.
    std::vector<Requires> requires_;
    // Both directives have the same fields in the class file, so they share one type and are
    // written by one loop in bytes().
    std::vector<Exports> exports, opens;
    std::vector<const char*> uses;
    std::vector<Provides> provides;

    // Makes a fresh builder on each call and keeps no state in Module. A Module is thus a plain
    // value: ModuleInfo copies a base, edits a field or two and serializes both copies
    // independently.
    std::vector<uint8_t> bytes() const {
        ClassBuilder b;
        b.major_version = 61;
        b.access_flags = ACC_MODULE;
        b.this_class = b.class_named("module-info");
        auto module = [&](const char* n) { return b.module(b.utf8(n)); };
        Bytes data;
        // Module name, module flags, and version index 0 for no version. From here on the sections
        // must follow in the order the Module attribute fixes: requires, exports, opens, uses,
        // provides. They carry no tags, so a reader tells them apart by position alone.
        data.u2(module(name)).u2(flags).u2(0);
        data.u2(static_cast<uint32_t>(requires_.size()));
        // The last value is the index of the version compiled against, with 0 for none.
        for (const Requires& r : requires_) data.u2(module(r.module)).u2(r.flags).u2(0);
        // Writes exports first and then opens, as the format demands. An empty section still
        // writes its count of 0; leaving it out would shift all that follows.
        for (const auto* section : {&exports, &opens}) {
            data.u2(static_cast<uint32_t>(section->size()));
            for (const Exports& e : *section) {
                // Package index, flags 0, and the number of modules it is limited to. A count of 0
                // is how the format writes an unqualified directive.
                data.u2(b.package(b.utf8(e.package))).u2(0).u2(static_cast<uint32_t>(e.to.size()));
                for (const char* t : e.to) data.u2(module(t));
            }
        }
        // These are Class indices with slashed names, such as "p/Service", whereas modules have
        // entries of their own and dotted names, such as "java.xml".
        data.u2(static_cast<uint32_t>(uses.size()));
        for (const char* u : uses) data.u2(b.class_named(u));
        data.u2(static_cast<uint32_t>(provides.size()));
        for (const Provides& p : provides) {
            data.u2(b.class_named(p.service)).u2(static_cast<uint32_t>(p.with.size()));
            for (const char* w : p.with) data.u2(b.class_named(w));
        }
        b.attributes.push_back(AttrSpec(b.utf8("Module"), data.v));
        return b.build();
    }
};

// A build in memory: its classes by name, and how many were asked for.
struct MapSide {
    std::map<std::string, std::vector<uint8_t>> classes;
    // Counts requests and not hits: a name missing from the map counts as well. A count of 0 thus
    // proves that the comparison did not ask this build for anything.
    int lookups = 0;

    // A static function with an untyped context, so that its address can be put in a ClassSide
    // next to the `this` pointer that side() passes. On a miss it returns false and leaves `bytes`
    // as it was.
    static bool find(void* context, std::string_view name, std::vector<uint8_t>& bytes) {
        auto* self = static_cast<MapSide*>(context);
        ++self->lookups;
        auto it = self->classes.find(std::string(name));
        if (it == self->classes.end()) return false;
        bytes = it->second;
        return true;
    }
    // The result points back at this object, which must stay alive and in place while the
    // ClassSide is in use.
    ClassSide side() { return ClassSide{this, &MapSide::find}; }
    void add(const Cls& c) {
        // Parses the class to take its key from the class file itself, so that the map name and
        // the name inside the bytes cannot differ. Adding a second class of the same name replaces
        // the first.
        ParsedClass parsed(c.bytes(), PoolKinds::Extended);
        classes[parsed->this_class_name] = c.bytes();
    }
};

struct Compared {
    std::vector<Change> changes;
    // The counts are returned here because compare_bytes() works on its own copies of the sides,
    // so the caller's MapSide objects do not see the lookups.
    int old_lookups = 0;
    int new_lookups = 0;
};

// Compares two class files (empty: the class is not in that build).
Compared compare_bytes(const std::vector<uint8_t>& old_bytes, const std::vector<uint8_t>& new_bytes,
                       MapSide old_side = {}, MapSide new_side = {}, ApiOptions options = {}) {
    // Null stands for a class that is not in that build, and it is passed on as a null model. The
    // two sides are by-value parameters: the pointers handed to the comparison refer to these
    // copies, which live until the return, and a caller may reuse one MapSide for several
    // comparisons without its count growing.
    std::unique_ptr<ParsedClass> a, b;
    if (!old_bytes.empty()) a = std::make_unique<ParsedClass>(old_bytes, PoolKinds::Extended);
    if (!new_bytes.empty()) b = std::make_unique<ParsedClass>(new_bytes, PoolKinds::Extended);
    // Bytes that were given must also parse; without this check a broken test class could pass for
    // one with no changes. EXPECT is used because the fatal ASSERT form needs a function returning
    // void.
    EXPECT_TRUE(!a || *a);
    EXPECT_TRUE(!b || *b);
    Compared result;
    compare_class_api(a ? a->model : nullptr, b ? b->model : nullptr, old_side.side(), new_side.side(), options,
                      result.changes);
    result.old_lookups = old_side.lookups;
    result.new_lookups = new_side.lookups;
    return result;
}

// The kinds reported, sorted, each with its member when it has one.
std::vector<std::string> kinds_of(const std::vector<Change>& changes) {
    // Joins kind and member as in "method-removed m:()V", and gives a change of the class itself
    // as the bare kind. Sorting makes the result independent of the order of reporting, while
    // repeats are kept, so a change reported twice fails the comparison with the expected list.
    std::vector<std::string> kinds;
    for (const Change& c : changes) kinds.push_back(c.member.empty() ? c.kind : c.kind + " " + c.member);
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

// Takes its argument by value because the expected lists come from const tables and cannot be
// sorted in place.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Returns null for a name the table lacks, which the callers use as the check that a kind exists.
// The pointer refers to an element of the list that api_change_kinds() gives, so it relies on that
// list outliving the call.
const ApiChangeKind* kind_named(const std::string& name) {
    for (const ApiChangeKind& k : api_change_kinds())
        if (name == k.name) return &k;
    return nullptr;
}

constexpr uint16_t kPublic = ACC_PUBLIC;
// The class file format requires ACC_ABSTRACT next to ACC_INTERFACE, so the two go together here.
// The annotation cases add ACC_ANNOTATION to this value.
constexpr uint16_t kInterface = ACC_PUBLIC | ACC_INTERFACE | ACC_ABSTRACT;

// ---- The cases: the class in two versions and the kinds expected

struct Case {
    const char* what;  // the change, as Java source makes it
    // Both functions fill a newly made Cls; the second does not start from the result of the
    // first. A member that is to survive the change has to be written in both.
    std::function<void(Cls&)> old_version;
    std::function<void(Cls&)> new_version;
    // May be in any order, since the test sorts it. An empty list is a claim too: the change must
    // be reported as nothing at all.
    std::vector<std::string> expected;
    // The defaults below let most cases stop after the expected kinds. The table is initialized by
    // position, so a case that needs other flags must also spell out the name and the superclass
    // before them.
    const char* name = "p/A";
    const char* super = "java/lang/Object";
    uint16_t old_flags = ACC_PUBLIC | ACC_SUPER;
    uint16_t new_flags = ACC_PUBLIC | ACC_SUPER;
};

// Stands for a version with no members or attributes of its own, or for one where the flags alone
// make the difference.
void nothing(Cls&) {}

const std::vector<Case>& cases() {
    // Built on the first call and kept, so the reference returned stays valid for the whole run.
    static const std::vector<Case> all = {
        {"members only reordered",
         [](Cls& c) { c.method(kPublic, "a", "()V").method(kPublic, "b", "(I)V").field(kPublic, "x", "I"); },
         [](Cls& c) { c.field(kPublic, "x", "I").method(kPublic, "b", "(I)V").method(kPublic, "a", "()V"); },
         {}},
        {"public void m() removed", [](Cls& c) { c.method(kPublic, "m", "()V"); }, nothing, {"method-removed m:()V"}},
        {"public void m() added", nothing, [](Cls& c) { c.method(kPublic, "m", "()V"); }, {"method-added m:()V"}},
        {"m(int) overloaded by m(long): one added, none removed",
         [](Cls& c) { c.method(kPublic, "m", "(I)V"); },
         [](Cls& c) { c.method(kPublic, "m", "(I)V").method(kPublic, "m", "(J)V"); },
         {"method-added m:(J)V"}},
        {"m(Object) overloaded by m(String) and m(Integer): m(null) ambiguous",
         [](Cls& c) { c.method(kPublic, "m", "(Ljava/lang/Object;)V"); },
         [](Cls& c) {
             // Object stays in the new version, so neither addition is a removal. With Object
             // alone, m(null) has one target; with String and Integer beside it both of these
             // apply, and neither is a subtype of the other, so the compiler cannot choose. That
             // is why both report overload-added and not method-added.
             c.method(kPublic, "m", "(Ljava/lang/Object;)V")
                 .method(kPublic, "m", "(Ljava/lang/String;)V")
                 .method(kPublic, "m", "(Ljava/lang/Integer;)V");
         },
         {"overload-added m:(Ljava/lang/Integer;)V", "overload-added m:(Ljava/lang/String;)V"}},
        {"m(int, Object) overloaded by m(int, int[]); m(long, String) differs by a primitive",
         [](Cls& c) { c.method(kPublic, "m", "(ILjava/lang/Object;)V"); },
         [](Cls& c) {
             c.method(kPublic, "m", "(ILjava/lang/Object;)V")
                 .method(kPublic, "m", "(I[I)V")
                 .method(kPublic, "m", "(JLjava/lang/String;)V");
         },
         {"overload-added m:(I[I)V", "method-added m:(JLjava/lang/String;)V"}},
        {"A(Object) overloaded by A(String)",
         [](Cls& c) { c.method(kPublic, "<init>", "(Ljava/lang/Object;)V"); },
         [](Cls& c) {
             // Constructors go through the same overload rule as methods, under the name `<init>`.
             c.method(kPublic, "<init>", "(Ljava/lang/Object;)V").method(kPublic, "<init>", "(Ljava/lang/String;)V");
         },
         {"overload-added <init>:(Ljava/lang/String;)V"}},
        {"m(String) and m(Integer) added together, no m before: no call to make ambiguous",
         nothing,
         [](Cls& c) { c.method(kPublic, "m", "(Ljava/lang/String;)V").method(kPublic, "m", "(Ljava/lang/Integer;)V"); },
         {"method-added m:(Ljava/lang/Integer;)V", "method-added m:(Ljava/lang/String;)V"}},
        {"m(Object) and a private m(String)",
         [](Cls& c) { c.method(ACC_PRIVATE, "m", "(Ljava/lang/Object;)V"); },
         [](Cls& c) {
             // The old m(Object) is private, so no outside caller had a call to m that could
             // become ambiguous. The public m(String) therefore counts as the first m of the API
             // and is a plain addition.
             c.method(ACC_PRIVATE, "m", "(Ljava/lang/Object;)V").method(kPublic, "m", "(Ljava/lang/String;)V");
         },
         {"method-added m:(Ljava/lang/String;)V"}},
        {"int m() becomes long m()",
         [](Cls& c) { c.method(kPublic, "m", "()I"); },
         [](Cls& c) { c.method(kPublic, "m", "()J"); },
         {"method-result-changed m:()I"}},
        {"int x becomes long x",
         [](Cls& c) { c.field(kPublic, "x", "I"); },
         [](Cls& c) { c.field(kPublic, "x", "J"); },
         {"field-type-changed x:I"}},
        {"a bridge and a synthetic member removed",
         [](Cls& c) {
             // `get` is public, so its access would not keep its removal out of the report; the
             // synthetic flag does. The other two cover a synthetic static method and a synthetic
             // field of package access.
             c.method(kPublic | ACC_BRIDGE | ACC_SYNTHETIC, "get", "()Ljava/lang/Object;")
                 .method(ACC_STATIC | ACC_SYNTHETIC, "lambda$m$0", "()V")
                 .field(ACC_FINAL | ACC_SYNTHETIC, "this$0", "Lp/O;");
         },
         nothing,
         {}},
        {"a private method removed", [](Cls& c) { c.method(ACC_PRIVATE, "m", "()V"); }, nothing, {}},
        {"public void m() made package-private",
         [](Cls& c) { c.method(kPublic, "m", "()V"); },
         [](Cls& c) { c.method(0, "m", "()V"); },
         {"method-less-accessible m:()V"}},
        {"protected void m() made public (a subclass may override it protected)",
         [](Cls& c) { c.method(ACC_PROTECTED, "m", "()V"); },
         [](Cls& c) { c.method(kPublic, "m", "()V"); },
         {"overridable-method-more-accessible m:()V"}},
        {"protected static void m() made public",
         [](Cls& c) { c.method(ACC_PROTECTED | ACC_STATIC, "m", "()V"); },
         [](Cls& c) { c.method(kPublic | ACC_STATIC, "m", "()V"); },
         {"method-more-accessible m:()V"}},
        {"void m() made static",
         [](Cls& c) { c.method(kPublic, "m", "()V"); },
         [](Cls& c) { c.method(kPublic | ACC_STATIC, "m", "()V"); },
         {"method-made-static m:()V"}},
        {"static void m() made an instance method",
         [](Cls& c) { c.method(kPublic | ACC_STATIC, "m", "()V"); },
         [](Cls& c) { c.method(kPublic, "m", "()V"); },
         {"method-no-longer-static m:()V"}},
        {"void m() made final",
         [](Cls& c) { c.method(kPublic, "m", "()V"); },
         [](Cls& c) { c.method(kPublic | ACC_FINAL, "m", "()V"); },
         {"method-made-final m:()V"}},
        {"a final class's void m() made final: no subclass to break",
         [](Cls& c) { c.method(kPublic, "m", "()V"); },
         [](Cls& c) { c.method(kPublic | ACC_FINAL, "m", "()V"); },
         {},
         "p/A",
         "java/lang/Object",
         ACC_PUBLIC | ACC_SUPER | ACC_FINAL,
         ACC_PUBLIC | ACC_SUPER | ACC_FINAL},
        {"a final class's protected void m() made public",
         [](Cls& c) { c.method(ACC_PROTECTED, "m", "()V"); },
         [](Cls& c) { c.method(kPublic, "m", "()V"); },
         {"method-more-accessible m:()V"},
         "p/A",
         "java/lang/Object",
         ACC_PUBLIC | ACC_SUPER | ACC_FINAL,
         ACC_PUBLIC | ACC_SUPER | ACC_FINAL},
        {"constructor A(int) becomes A(long)",
         [](Cls& c) { c.method(kPublic, "<init>", "(I)V"); },
         [](Cls& c) { c.method(kPublic, "<init>", "(J)V"); },
         {"method-added <init>:(J)V", "method-removed <init>:(I)V"}},
        {"void m() made abstract in an abstract class",
         [](Cls& c) { c.method(kPublic, "m", "()V"); },
         [](Cls& c) { c.method(kPublic | ACC_ABSTRACT, "m", "()V"); },
         {"method-made-abstract m:()V"},
         "p/A",
         "java/lang/Object",
         ACC_PUBLIC | ACC_SUPER | ACC_ABSTRACT,
         ACC_PUBLIC | ACC_SUPER | ACC_ABSTRACT},
        {"an abstract method added to an abstract class",
         nothing,
         [](Cls& c) { c.method(kPublic | ACC_ABSTRACT, "m", "()V"); },
         {"abstract-method-added m:()V"},
         "p/A",
         "java/lang/Object",
         ACC_PUBLIC | ACC_SUPER | ACC_ABSTRACT,
         ACC_PUBLIC | ACC_SUPER | ACC_ABSTRACT},
        {"void m(int...) becomes void m(int[])",
         [](Cls& c) { c.method(kPublic | ACC_VARARGS, "m", "([I)V"); },
         [](Cls& c) { c.method(kPublic, "m", "([I)V"); },
         {"method-varargs-removed m:([I)V"}},
        {"void m() made synchronized",
         [](Cls& c) { c.method(kPublic, "m", "()V"); },
         [](Cls& c) { c.method(kPublic | ACC_SYNCHRONIZED, "m", "()V"); },
         {"method-modifiers-changed m:()V"}},
        {"<T extends Number> void m(T) becomes <T extends Number & Comparable<T>> void m(T)",
         [](Cls& c) { c.method(kPublic, "m", "(Ljava/lang/Number;)V", {c.signature("<T:Ljava/lang/Number;>(TT;)V")}); },
         [](Cls& c) {
             // The erasure of T is its first bound. Number stays first, so the descriptor is the
             // same in both versions and old callers still link; the difference shows in the
             // Signature attribute alone.
             c.method(kPublic, "m", "(Ljava/lang/Number;)V",
                      {c.signature("<T:Ljava/lang/Number;:Ljava/lang/Comparable<TT;>;>(TT;)V")});
         },
         {"method-generics-changed m:(Ljava/lang/Number;)V"}},
        {"List<String> names becomes List<Integer> names",
         [](Cls& c) {
             // Both versions have the descriptor Ljava/util/List; and differ only in the type
             // argument held by Signature, so this is a generics change and not
             // field-type-changed.
             c.field(kPublic, "names", "Ljava/util/List;", {c.signature("Ljava/util/List<Ljava/lang/String;>;")});
         },
         [](Cls& c) {
             c.field(kPublic, "names", "Ljava/util/List;", {c.signature("Ljava/util/List<Ljava/lang/Integer;>;")});
         },
         {"field-generics-changed names:Ljava/util/List;"}},
        {"throws java.io.IOException added (the build has no IOException: counted checked)",
         [](Cls& c) { c.method(kPublic, "m", "()V"); },
         [](Cls& c) { c.method(kPublic, "m", "()V", {c.exceptions({"java/io/IOException"})}); },
         {"method-throws-added m:()V"}},
        {"throws IllegalArgumentException added",
         [](Cls& c) { c.method(kPublic, "m", "()V"); },
         [](Cls& c) { c.method(kPublic, "m", "()V", {c.exceptions({"java/lang/IllegalArgumentException"})}); },
         {"method-throws-changed m:()V"}},
        {"throws java.io.IOException removed",
         [](Cls& c) { c.method(kPublic, "m", "()V", {c.exceptions({"java/io/IOException"})}); },
         [](Cls& c) { c.method(kPublic, "m", "()V"); },
         {"method-throws-removed m:()V"}},
        {"static final int X = 1 becomes 2",
         [](Cls& c) { c.field(kPublic | ACC_STATIC | ACC_FINAL, "X", "I", {c.constant_int(1)}); },
         [](Cls& c) { c.field(kPublic | ACC_STATIC | ACC_FINAL, "X", "I", {c.constant_int(2)}); },
         {"constant-value-changed X:I"}},
        {"static final int X = 1 stays 1 in another pool slot",
         [](Cls& c) { c.field(kPublic | ACC_STATIC | ACC_FINAL, "X", "I", {c.constant_int(1)}); },
         [](Cls& c) {
             // An unrelated entry takes a pool slot first, so the constant 1 of the next line gets
             // a different index than in the old version. It must come before that line to have
             // this effect. A comparison of raw ConstantValue bytes would report a change here.
             c.b.integer(7);
             c.field(kPublic | ACC_STATIC | ACC_FINAL, "X", "I", {c.constant_int(1)});
         },
         {}},
        {"static final String S = \"a\" becomes \"b\"",
         [](Cls& c) { c.field(kPublic | ACC_STATIC | ACC_FINAL, "S", "Ljava/lang/String;", {c.constant_string("a")}); },
         [](Cls& c) { c.field(kPublic | ACC_STATIC | ACC_FINAL, "S", "Ljava/lang/String;", {c.constant_string("b")}); },
         {"constant-value-changed S:Ljava/lang/String;"}},
        {"static final int X = 1 no longer a constant",
         [](Cls& c) { c.field(kPublic | ACC_STATIC | ACC_FINAL, "X", "I", {c.constant_int(1)}); },
         [](Cls& c) { c.field(kPublic | ACC_STATIC | ACC_FINAL, "X", "I"); },
         {"constant-removed X:I"}},
        {"static final int X = 1 becomes static int X = 1 (iconst_1, putstatic)",
         [](Cls& c) { c.field(kPublic | ACC_STATIC | ACC_FINAL, "X", "I", {c.constant_int(1)}); },
         [](Cls& c) { c.field(kPublic | ACC_STATIC, "X", "I").initializer(Bytes().u1(0x04).u1(0xb3), "X", "I"); },
         {"constant-no-longer-constant X:I", "field-no-longer-final X:I"}},
        {"static final int X = 300 becomes static int X = 300 (sipush)",
         [](Cls& c) { c.field(kPublic | ACC_STATIC | ACC_FINAL, "X", "I", {c.constant_int(300)}); },
         [](Cls& c) {
             // sipush takes a two-byte operand, so 300 is written as 01 2c after the opcode. This
             // covers a constant too large for the one-byte instructions that hold their value in
             // the opcode, as iconst_1 does.
             c.field(kPublic | ACC_STATIC, "X", "I").initializer(Bytes().u1(0x11).u2(300).u1(0xb3), "X", "I");
         },
         {"constant-no-longer-constant X:I", "field-no-longer-final X:I"}},
        {"static final int X = 1 becomes static int X = 2",
         [](Cls& c) { c.field(kPublic | ACC_STATIC | ACC_FINAL, "X", "I", {c.constant_int(1)}); },
         [](Cls& c) { c.field(kPublic | ACC_STATIC, "X", "I").initializer(Bytes().u1(0x05).u1(0xb3), "X", "I"); },
         {"constant-removed X:I", "field-no-longer-final X:I"}},
        {"static final int X = 1 becomes static int X = 1, then set to 2 in the initializer",
         [](Cls& c) { c.field(kPublic | ACC_STATIC | ACC_FINAL, "X", "I", {c.constant_int(1)}); },
         [](Cls& c) {
             // Stores 1 and then 2. The first store matches the old constant, but the field ends
             // up as 2, so the expected kind is constant-removed. A reading that stopped at the
             // first store would give constant-no-longer-constant, a kind whose binary verdict is
             // compatible.
             c.field(kPublic | ACC_STATIC, "X", "I").initializer(Bytes().u1(0x04).u1(0xb3).u1(0x05).u1(0xb3), "X", "I");
         },
         {"constant-removed X:I", "field-no-longer-final X:I"}},
        {"static final long L = 1 becomes static long L = 1 (lconst_1)",
         [](Cls& c) {
             // There is no helper for long constants, so the attribute is made by hand. A Long
             // entry fills two pool slots, yet the attribute refers to it by one index.
             c.field(kPublic | ACC_STATIC | ACC_FINAL, "L", "J", {c.attr("ConstantValue", Bytes().u2(c.b.long_(1)))});
         },
         [](Cls& c) { c.field(kPublic | ACC_STATIC, "L", "J").initializer(Bytes().u1(0x0a).u1(0xb3), "L", "J"); },
         {"constant-no-longer-constant L:J", "field-no-longer-final L:J"}},
        {"static final String S = \"a\" becomes static String S = \"a\" (ldc)",
         [](Cls& c) { c.field(kPublic | ACC_STATIC | ACC_FINAL, "S", "Ljava/lang/String;", {c.constant_string("a")}); },
         [](Cls& c) {
             // The String entry is made first because its index is the operand of ldc. That
             // operand is a single byte, so the index must fit in eight bits, which it does in a
             // class with so few entries.
             uint16_t a = c.b.string(c.b.utf8("a"));
             c.field(kPublic | ACC_STATIC, "S", "Ljava/lang/String;")
                 .initializer(Bytes().u1(0x12).u1(a).u1(0xb3), "S", "Ljava/lang/String;");
         },
         {"constant-no-longer-constant S:Ljava/lang/String;", "field-no-longer-final S:Ljava/lang/String;"}},
        {"static final String S = \"a\" becomes static String S = \"b\" (ldc)",
         [](Cls& c) { c.field(kPublic | ACC_STATIC | ACC_FINAL, "S", "Ljava/lang/String;", {c.constant_string("a")}); },
         [](Cls& c) {
             // The same instructions as in the case before, with another text. The expected kind
             // turns to constant-removed, so the value loaded has to be resolved and compared;
             // seeing an ldc is not enough.
             uint16_t b = c.b.string(c.b.utf8("b"));
             c.field(kPublic | ACC_STATIC, "S", "Ljava/lang/String;")
                 .initializer(Bytes().u1(0x12).u1(b).u1(0xb3), "S", "Ljava/lang/String;");
         },
         {"constant-removed S:Ljava/lang/String;", "field-no-longer-final S:Ljava/lang/String;"}},
        {"final int x = 1 (an instance constant) becomes int x = 1",
         [](Cls& c) { c.field(kPublic | ACC_FINAL, "x", "I", {c.constant_int(1)}); },
         [](Cls& c) { c.field(kPublic, "x", "I"); },
         {"constant-removed x:I", "field-no-longer-final x:I"}},
        {"int x made final",
         [](Cls& c) { c.field(kPublic, "x", "I"); },
         [](Cls& c) { c.field(kPublic | ACC_FINAL, "x", "I"); },
         {"field-made-final x:I"}},
        {"int x made static",
         [](Cls& c) { c.field(kPublic, "x", "I"); },
         [](Cls& c) { c.field(kPublic | ACC_STATIC, "x", "I"); },
         {"field-made-static x:I"}},
        {"int x made volatile",
         [](Cls& c) { c.field(kPublic, "x", "I"); },
         [](Cls& c) { c.field(kPublic | ACC_VOLATILE, "x", "I"); },
         {"field-modifiers-changed x:I"}},
        {"void m() deprecated",
         [](Cls& c) { c.method(kPublic, "m", "()V"); },
         [](Cls& c) { c.method(kPublic, "m", "()V", {c.deprecated()}); },
         {"deprecated m:()V"}},
        {"class made abstract",
         nothing,
         nothing,
         {"class-made-abstract"},
         "p/A",
         "java/lang/Object",
         ACC_PUBLIC | ACC_SUPER,
         ACC_PUBLIC | ACC_SUPER | ACC_ABSTRACT},
        {"class made final",
         nothing,
         nothing,
         {"class-made-final"},
         "p/A",
         "java/lang/Object",
         ACC_PUBLIC | ACC_SUPER,
         ACC_PUBLIC | ACC_SUPER | ACC_FINAL},
        {"class turned into an interface",
         nothing,
         nothing,
         {"class-kind-changed"},
         "p/A",
         "java/lang/Object",
         ACC_PUBLIC | ACC_SUPER,
         kInterface},
        {"class made sealed", nothing, [](Cls& c) { c.attribute(c.permits({"p/B"})); }, {"class-made-sealed"}},
        {"interface made sealed",
         nothing,
         [](Cls& c) { c.attribute(c.permits({"p/B"})); },
         {"interface-made-sealed"},
         "p/I",
         "java/lang/Object",
         kInterface,
         kInterface},
        {"a final class made sealed: no subclass to lose",
         nothing,
         [](Cls& c) { c.attribute(c.permits({"p/B"})); },
         {"class-no-longer-final"},
         "p/A",
         "java/lang/Object",
         ACC_PUBLIC | ACC_SUPER | ACC_FINAL,
         ACC_PUBLIC | ACC_SUPER},
        {"permits B, C becomes permits B, D",
         [](Cls& c) {
             c.attribute(c.permits({"p/B", "p/C"}));
         },
         [](Cls& c) {
             // D comes before B on purpose: the list counts as a set, and the new position of B is
             // no change. C is gone, which gives permits-narrowed, and D is new, which gives
             // permits-widened.
             c.attribute(c.permits({"p/D", "p/B"}));
         },
         {"permits-narrowed", "permits-widened"}},
        {"a sealed class no longer sealed",
         [](Cls& c) { c.attribute(c.permits({"p/B"})); },
         nothing,
         {"class-no-longer-sealed"}},
        {"<T> class becomes <T extends Number>",
         [](Cls& c) { c.attribute(c.signature("<T:Ljava/lang/Object;>Ljava/lang/Object;")); },
         [](Cls& c) { c.attribute(c.signature("<T:Ljava/lang/Number;>Ljava/lang/Object;")); },
         {"class-generics-changed"}},
        {"implements Comparable becomes implements Comparable<A>",
         [](Cls& c) { c.implements("java/lang/Comparable"); },
         [](Cls& c) {
             // The interface is the raw Comparable in both versions as far as the class's
             // interface list goes, so there is no supertype change. The type argument is in the
             // Signature, which the old version lacks.
             c.implements("java/lang/Comparable");
             c.attribute(c.signature("Ljava/lang/Object;Ljava/lang/Comparable<Lp/A;>;"));
         },
         {"class-generics-changed"}},
        {"<E extends Throwable> void m() throws E becomes <E extends Exception>",
         [](Cls& c) {
             // The Exceptions attribute holds the erasure of E, which is its bound, while `^TE;`
             // in the Signature names the variable. Changing the bound therefore alters both
             // attributes, and two kinds are expected. Exception was already covered by Throwable,
             // so nothing counts as added; the wider Throwable is what is gone.
             c.method(kPublic, "m", "()V",
                      {c.signature("<E:Ljava/lang/Throwable;>()V^TE;"), c.exceptions({"java/lang/Throwable"})});
         },
         [](Cls& c) {
             c.method(kPublic, "m", "()V",
                      {c.signature("<E:Ljava/lang/Exception;>()V^TE;"), c.exceptions({"java/lang/Exception"})});
         },
         {"method-generics-changed m:()V", "method-throws-removed m:()V"}},
        {"throws Exception becomes throws IOException (the platform's throwables known without the build)",
         [](Cls& c) { c.method(kPublic, "m", "()V", {c.exceptions({"java/lang/Exception"})}); },
         [](Cls& c) { c.method(kPublic, "m", "()V", {c.exceptions({"java/io/IOException"})}); },
         {"method-throws-removed m:()V"}},
        {"record R(int a) becomes record R(int a, int b)",
         [](Cls& c) {
             c.attribute(c.record({{"a", "I"}}));
         },
         [](Cls& c) {
             c.attribute(c.record({{"a", "I"}, {"b", "I"}}));
         },
         {"record-components-changed"},
         "p/R",
         "java/lang/Record",
         ACC_PUBLIC | ACC_FINAL | ACC_SUPER,
         ACC_PUBLIC | ACC_FINAL | ACC_SUPER},
        {"record R(int low, int high) becomes record R(int high, int low)",
         [](Cls& c) {
             // The same (name, descriptor) pairs appear in both versions in another order, which
             // is what makes this a reordering. Since both are int, the constructor descriptor
             // would be (II) on both sides and old callers would link with the arguments swapped
             // in meaning.
             c.attribute(c.record({{"low", "I"}, {"high", "I"}}));
         },
         [](Cls& c) {
             c.attribute(c.record({{"high", "I"}, {"low", "I"}}));
         },
         {"record-components-reordered"},
         "p/R",
         "java/lang/Record",
         ACC_PUBLIC | ACC_FINAL | ACC_SUPER,
         ACC_PUBLIC | ACC_FINAL | ACC_SUPER},
        {"record R(int a, int b) becomes record R(int b, int c): renamed, not reordered",
         [](Cls& c) {
             // b moves from second to first place, but a is gone and c is new, so the two lists do
             // not hold the same components. A shared name at another position does not make it a
             // reordering.
             c.attribute(c.record({{"a", "I"}, {"b", "I"}}));
         },
         [](Cls& c) {
             c.attribute(c.record({{"b", "I"}, {"c", "I"}}));
         },
         {"record-components-changed"},
         "p/R",
         "java/lang/Record",
         ACC_PUBLIC | ACC_FINAL | ACC_SUPER,
         ACC_PUBLIC | ACC_FINAL | ACC_SUPER},
        {"record R(int a, long b) becomes record R(long a, int b): retyped, not reordered",
         [](Cls& c) {
             c.attribute(c.record({{"a", "I"}, {"b", "J"}}));
         },
         [](Cls& c) {
             c.attribute(c.record({{"a", "J"}, {"b", "I"}}));
         },
         {"record-components-changed"},
         "p/R",
         "java/lang/Record",
         ACC_PUBLIC | ACC_FINAL | ACC_SUPER,
         ACC_PUBLIC | ACC_FINAL | ACC_SUPER},
        {"enum constant Z removed",
         [](Cls& c) {
             // Enum constants are static final fields marked with ACC_ENUM. The flag is what turns
             // the loss of Z from field-removed into enum-constant-removed.
             c.field(kPublic | ACC_STATIC | ACC_FINAL | ACC_ENUM, "Y", "Lp/E;")
                 .field(kPublic | ACC_STATIC | ACC_FINAL | ACC_ENUM, "Z", "Lp/E;");
         },
         [](Cls& c) { c.field(kPublic | ACC_STATIC | ACC_FINAL | ACC_ENUM, "Y", "Lp/E;"); },
         {"enum-constant-removed Z:Lp/E;"},
         "p/E",
         "java/lang/Enum",
         ACC_PUBLIC | ACC_FINAL | ACC_SUPER | ACC_ENUM,
         ACC_PUBLIC | ACC_FINAL | ACC_SUPER | ACC_ENUM},
        {"enum constant Z added; the enum's finality follows its constants",
         [](Cls& c) { c.field(kPublic | ACC_STATIC | ACC_FINAL | ACC_ENUM, "Y", "Lp/E;"); },
         [](Cls& c) {
             // The new flags of this case also drop ACC_FINAL and set ACC_ABSTRACT, as happens
             // when a constant of the enum has a body of its own. Still, the added constant is the
             // single kind expected: for an enum these flags are no change of the API.
             c.field(kPublic | ACC_STATIC | ACC_FINAL | ACC_ENUM, "Y", "Lp/E;")
                 .field(kPublic | ACC_STATIC | ACC_FINAL | ACC_ENUM, "Z", "Lp/E;");
         },
         {"enum-constant-added Z:Lp/E;"},
         "p/E",
         "java/lang/Enum",
         ACC_PUBLIC | ACC_FINAL | ACC_SUPER | ACC_ENUM,
         ACC_PUBLIC | ACC_SUPER | ACC_ENUM | ACC_ABSTRACT},
        {"interface: abstract method added",
         nothing,
         [](Cls& c) { c.method(kPublic | ACC_ABSTRACT, "m", "()V"); },
         {"interface-method-added m:()V"},
         "p/I",
         "java/lang/Object",
         kInterface,
         kInterface},
        {"sealed interface: abstract method added (its implementors are all in its build)",
         [](Cls& c) { c.attribute(c.permits({"p/J"})); },
         [](Cls& c) { c.attribute(c.permits({"p/J"})).method(kPublic | ACC_ABSTRACT, "m", "()V"); },
         {"method-added m:()V"},
         "p/I",
         "java/lang/Object",
         kInterface,
         kInterface},
        {"interface: boolean equals(Object) declared again",
         nothing,
         [](Cls& c) { c.method(kPublic | ACC_ABSTRACT, "equals", "(Ljava/lang/Object;)Z"); },
         {"method-added equals:(Ljava/lang/Object;)Z"},
         "p/I",
         "java/lang/Object",
         kInterface,
         kInterface},
        {"interface: default method added",
         nothing,
         [](Cls& c) { c.method(kPublic, "m", "()V"); },
         {"default-method-added m:()V"},
         "p/I",
         "java/lang/Object",
         kInterface,
         kInterface},
        {"sealed interface: default method added (its implementors are all in its build)",
         [](Cls& c) { c.attribute(c.permits({"p/J"})); },
         [](Cls& c) { c.attribute(c.permits({"p/J"})).method(kPublic, "m", "()V"); },
         {"sealed-default-method-added m:()V"},
         "p/I",
         "java/lang/Object",
         kInterface,
         kInterface},
        {"interface: static method added",
         nothing,
         [](Cls& c) { c.method(kPublic | ACC_STATIC, "m", "()V"); },
         {"method-added m:()V"},
         "p/I",
         "java/lang/Object",
         kInterface,
         kInterface},
        {"interface: abstract method given a default",
         [](Cls& c) { c.method(kPublic | ACC_ABSTRACT, "m", "()V"); },
         [](Cls& c) { c.method(kPublic, "m", "()V"); },
         {"method-default-added m:()V"},
         "p/I",
         "java/lang/Object",
         kInterface,
         kInterface},
        {"interface: default method made abstract",
         [](Cls& c) { c.method(kPublic, "m", "()V"); },
         [](Cls& c) { c.method(kPublic | ACC_ABSTRACT, "m", "()V"); },
         {"method-default-removed m:()V"},
         "p/I",
         "java/lang/Object",
         kInterface,
         kInterface},
        {"interface: default method made static",
         [](Cls& c) { c.method(kPublic, "m", "()V"); },
         [](Cls& c) { c.method(kPublic | ACC_STATIC, "m", "()V"); },
         {"method-made-static m:()V"},
         "p/I",
         "java/lang/Object",
         kInterface,
         kInterface},
        {"annotation: int x() default 1 loses its default",
         [](Cls& c) { c.method(kPublic | ACC_ABSTRACT, "x", "()I", {c.default_int(1)}); },
         [](Cls& c) { c.method(kPublic | ACC_ABSTRACT, "x", "()I"); },
         {"annotation-default-removed x:()I"},
         "p/N",
         "java/lang/Object",
         kInterface | ACC_ANNOTATION,
         kInterface | ACC_ANNOTATION},
        {"annotation: default 1 becomes default 2",
         [](Cls& c) { c.method(kPublic | ACC_ABSTRACT, "x", "()I", {c.default_int(1)}); },
         [](Cls& c) { c.method(kPublic | ACC_ABSTRACT, "x", "()I", {c.default_int(2)}); },
         {"annotation-default-changed x:()I"},
         "p/N",
         "java/lang/Object",
         kInterface | ACC_ANNOTATION,
         kInterface | ACC_ANNOTATION},
        {"annotation: element without a default added",
         nothing,
         [](Cls& c) { c.method(kPublic | ACC_ABSTRACT, "y", "()I"); },
         {"annotation-required-element-added y:()I"},
         "p/N",
         "java/lang/Object",
         kInterface | ACC_ANNOTATION,
         kInterface | ACC_ANNOTATION},
        {"annotation: @Retention(RUNTIME) becomes @Retention(CLASS)",
         [](Cls& c) { c.attribute(c.retention("RUNTIME")); },
         [](Cls& c) { c.attribute(c.retention("CLASS")); },
         {"annotation-retention-shortened"},
         "p/N",
         "java/lang/Object",
         kInterface | ACC_ANNOTATION,
         kInterface | ACC_ANNOTATION},
        {"annotation: @Retention(RUNTIME) dropped (CLASS by default)",
         [](Cls& c) { c.attribute(c.retention("RUNTIME")); },
         nothing,
         {"annotation-retention-shortened"},
         "p/N",
         "java/lang/Object",
         kInterface | ACC_ANNOTATION,
         kInterface | ACC_ANNOTATION},
        {"annotation: @Retention(CLASS) becomes @Retention(SOURCE): nothing read at run time before either",
         [](Cls& c) { c.attribute(c.retention("CLASS")); },
         [](Cls& c) { c.attribute(c.retention("SOURCE")); },
         {},
         "p/N",
         "java/lang/Object",
         kInterface | ACC_ANNOTATION,
         kInterface | ACC_ANNOTATION},
        {"annotation: @Retention(CLASS) becomes @Retention(RUNTIME)",
         [](Cls& c) { c.attribute(c.retention("CLASS")); },
         [](Cls& c) { c.attribute(c.retention("RUNTIME")); },
         {},
         "p/N",
         "java/lang/Object",
         kInterface | ACC_ANNOTATION,
         kInterface | ACC_ANNOTATION},
        {"annotation: element with a default added",
         nothing,
         [](Cls& c) { c.method(kPublic | ACC_ABSTRACT, "y", "()I", {c.default_int(0)}); },
         {"annotation-element-added y:()I"},
         "p/N",
         "java/lang/Object",
         kInterface | ACC_ANNOTATION,
         kInterface | ACC_ANNOTATION},
    };
    return all;
}

TEST(CompareApi, EachKindOfChangeOfOneClass) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        // Name and superclass are the same in both versions, so what differs is the flags and what
        // the two functions add.
        Cls a(c.name, c.super, c.old_flags);
        Cls b(c.name, c.super, c.new_flags);
        c.old_version(a);
        c.new_version(b);
        // Both builds are empty, so a superclass such as java/lang/Enum, or a permitted class such
        // as p/B, cannot be read. The expected kinds are what the two class files give by
        // themselves.
        Compared result = compare_bytes(a.bytes(), b.bytes());
        EXPECT_EQ(kinds_of(result.changes), sorted(c.expected));
        for (const Change& change : result.changes) {
            const ApiChangeKind* kind = kind_named(change.kind);
            // Fatal, because the lines below read through the pointer. Beyond the kinds expected,
            // they check that a Change carries the name of its class and the same verdicts and
            // client as the table entry of its kind.
            ASSERT_NE(kind, nullptr) << change.kind;
            EXPECT_EQ(change.cls, c.name);
            EXPECT_EQ(change.binary, kind->binary);
            EXPECT_EQ(change.source, kind->source);
            EXPECT_EQ(change.client, kind->client);
        }
    }
}

// The verdicts of the cases the rules call out, as the JVM and javac give
// them (checked with a library in two versions and a client compiled
// against the first; tests/compare/cases runs most of them): a changed
// constant stays inlined in old clients, an abstract method added to an
// interface breaks only implementors' compile, a method made static breaks
// linking, a field made static still compiles through an instance, a
// constant made a plain static field of the same value gives old clients
// the same value, an old record pattern binds reordered components by name.
TEST(CompareApi, VerdictsOfTheCasesTheRulesCallOut) {
    struct Row {
        const char* kind;
        Verdict binary;
        Verdict source;
        // Who is affected by the change. It is the empty string, not null, in the two rows where
        // both verdicts are compatible.
        const char* client;
    };
    // The verdicts are written out here instead of being read from the table, so that an edit of
    // the table fails this test. The other tests compare a Change with the table, or the table
    // with its documentation.
    const Row rows[] = {
        {"constant-value-changed", Verdict::Incompatible, Verdict::Compatible, "caller"},
        {"interface-method-added", Verdict::Compatible, Verdict::Incompatible, "implementor"},
        {"default-method-added", Verdict::Incompatible, Verdict::Incompatible, "implementor"},
        {"sealed-default-method-added", Verdict::Compatible, Verdict::Compatible, ""},
        {"field-made-static", Verdict::Incompatible, Verdict::Compatible, "caller"},
        {"constant-removed", Verdict::Incompatible, Verdict::Incompatible, "caller"},
        {"constant-no-longer-constant", Verdict::Compatible, Verdict::Incompatible, "caller"},
        {"overload-added", Verdict::Compatible, Verdict::Incompatible, "caller"},
        {"class-made-sealed", Verdict::Incompatible, Verdict::Incompatible, "subclass"},
        {"interface-made-sealed", Verdict::Incompatible, Verdict::Incompatible, "implementor"},
        {"record-components-changed", Verdict::Compatible, Verdict::Incompatible, "caller"},
        {"record-components-reordered", Verdict::Incompatible, Verdict::Compatible, "caller"},
        {"annotation-retention-shortened", Verdict::Incompatible, Verdict::Compatible, "annotation-user"},
        {"method-made-static", Verdict::Incompatible, Verdict::Incompatible, "caller"},
        {"method-throws-added", Verdict::Compatible, Verdict::Incompatible, "caller"},
        {"method-generics-changed", Verdict::Compatible, Verdict::Incompatible, "caller"},
        {"class-made-abstract", Verdict::Incompatible, Verdict::Incompatible, "caller"},
        {"permits-narrowed", Verdict::Incompatible, Verdict::Incompatible, "subclass"},
        {"enum-constant-removed", Verdict::Incompatible, Verdict::Incompatible, "caller"},
        {"exports-removed", Verdict::Incompatible, Verdict::Incompatible, "module-reader"},
        {"method-moved-to-supertype", Verdict::Compatible, Verdict::Compatible, ""},
        {"annotation-default-removed", Verdict::Incompatible, Verdict::Incompatible, "annotation-user"},
        {"overridable-method-more-accessible", Verdict::Compatible, Verdict::Incompatible, "subclass"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        const ApiChangeKind* kind = kind_named(row.kind);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->binary, row.binary);
        EXPECT_EQ(kind->source, row.source);
        // Compares the characters; a plain EXPECT_EQ of two C strings would compare addresses.
        EXPECT_STREQ(kind->client, row.client);
    }
}

// The texts of a change: each declaration as Java source writes it.
TEST(CompareApi, BeforeAndAfterAreTheDeclarations) {
    Cls a("p/A"), b("p/A");
    // Three differences are set up: LIMIT goes from 42 to 43, and the constructor and check()
    // exist in `a` alone, so they count as removed.
    a.field(kPublic | ACC_STATIC | ACC_FINAL, "LIMIT", "I", {a.constant_int(42)});
    b.field(kPublic | ACC_STATIC | ACC_FINAL, "LIMIT", "I", {b.constant_int(43)});
    a.method(kPublic, "<init>", "(Ljava/lang/String;)V");
    a.method(kPublic | ACC_VARARGS, "check", "([Ljava/lang/String;)V", {a.exceptions({"java/io/IOException"})});
    Compared result = compare_bytes(a.bytes(), b.bytes());
    // The pointers refer to elements of result.changes, so `result` must stay untouched while the
    // map is in use. The keys are name and descriptor, and with one change per member the map has
    // as many entries as there are changes.
    std::map<std::string, const Change*> by_member;
    for (const Change& c : result.changes) by_member[c.member] = &c;
    ASSERT_EQ(by_member.size(), 3u);
    EXPECT_EQ(by_member["LIMIT:I"]->before, "public static final int LIMIT = 42");
    EXPECT_EQ(by_member["LIMIT:I"]->after, "public static final int LIMIT = 43");
    // A constructor is written with the simple class name A and no result type, while parameter
    // types are given in full with dots. The declaration after the change is empty because the
    // member no longer exists.
    EXPECT_EQ(by_member["<init>:(Ljava/lang/String;)V"]->before, "public A(java.lang.String)");
    EXPECT_EQ(by_member["<init>:(Ljava/lang/String;)V"]->after, "");
    // ACC_VARARGS turns the array parameter `String[]` into `String...`, and the Exceptions
    // attribute becomes the throws clause.
    EXPECT_EQ(by_member["check:([Ljava/lang/String;)V"]->before,
              "public void check(java.lang.String...) throws java.io.IOException");

    Cls c("p/C", "p/Base", ACC_PUBLIC | ACC_SUPER | ACC_FINAL);
    c.implements("java/lang/Runnable");
    // The empty second argument means that the class is not in the new build.
    Compared removed = compare_bytes(c.bytes(), {});
    ASSERT_EQ(removed.changes.size(), 1u);
    EXPECT_EQ(removed.changes[0].kind, "class-removed");
    EXPECT_EQ(removed.changes[0].member, "");
    // The superclass is shown because it is not java.lang.Object. ACC_SUPER is set as well, but it
    // has no counterpart in Java source and leaves no word in the text.
    EXPECT_EQ(removed.changes[0].before, "public final class p.C extends p.Base implements java.lang.Runnable");
    EXPECT_EQ(removed.changes[0].after, "");
}

TEST(CompareApi, ClassAddedRemovedAndUnchanged) {
    Cls a("p/A");
    a.method(kPublic, "m", "()V");
    EXPECT_EQ(kinds_of(compare_bytes({}, a.bytes()).changes), std::vector<std::string>{"class-added"});
    EXPECT_EQ(kinds_of(compare_bytes(a.bytes(), {}).changes), std::vector<std::string>{"class-removed"});
    // An unchanged class reads nothing of either build.
    Compared same = compare_bytes(a.bytes(), a.bytes());
    EXPECT_TRUE(same.changes.empty());
    // The sum covers both builds, so a single request to either side fails the check.
    EXPECT_EQ(same.old_lookups + same.new_lookups, 0);
    // A package-private class is no API at the default level: neither its
    // removal nor its members count.
    Cls hidden("p/H", "java/lang/Object", ACC_SUPER);
    // The method is public, so only the access of its class can keep its removal out of the
    // report.
    hidden.method(kPublic, "m", "()V");
    EXPECT_TRUE(compare_bytes(hidden.bytes(), {}).changes.empty());
    // Without ACC_SUPER alone as its flags this one is public, and it lacks m(). In both
    // directions below, the change of the class's access is the one kind expected: m() in the
    // package-private version counts neither as removed nor as added.
    Cls shown("p/H");
    EXPECT_EQ(kinds_of(compare_bytes(hidden.bytes(), shown.bytes()).changes),
              std::vector<std::string>{"class-more-accessible"});
    EXPECT_EQ(kinds_of(compare_bytes(shown.bytes(), hidden.bytes()).changes),
              std::vector<std::string>{"class-less-accessible"});
}

// The level chosen decides which members count.
TEST(CompareApi, VisibilityLevels) {
    struct Row {
        Visibility level;
        uint16_t old_flags;
        // Marks a row in which the new version has no m() at all. It is needed because 0 is taken:
        // it means package-private.
        uint16_t new_flags;  // 0xFFFF: removed
        std::vector<std::string> expected;
    };
    // Whether a member counts is decided by its old access at the level chosen. Going from
    // package-private to private is thus nothing at Protected but method-less-accessible at
    // Package. A member that still exists below the level is reported as less accessible and not
    // as removed, as in the public to protected row at Public.
    const Row rows[] = {
        {Visibility::Protected, ACC_PROTECTED, 0xFFFF, {"method-removed m:()V"}},
        {Visibility::Public, ACC_PROTECTED, 0xFFFF, {}},
        {Visibility::Protected, 0, 0xFFFF, {}},
        {Visibility::Package, 0, 0xFFFF, {"method-removed m:()V"}},
        {Visibility::Package, ACC_PRIVATE, 0xFFFF, {}},
        {Visibility::Private, ACC_PRIVATE, 0xFFFF, {"method-removed m:()V"}},
        {Visibility::Public, ACC_PUBLIC, ACC_PROTECTED, {"method-less-accessible m:()V"}},
        {Visibility::Protected, ACC_PUBLIC, ACC_PROTECTED, {"method-less-accessible m:()V"}},
        {Visibility::Protected, ACC_PROTECTED, 0, {"method-less-accessible m:()V"}},
        {Visibility::Protected, 0, ACC_PRIVATE, {}},
        {Visibility::Package, 0, ACC_PRIVATE, {"method-less-accessible m:()V"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(row.level) << " flags " << row.old_flags
                                        << " -> " << row.new_flags);
        Cls a("p/A"), b("p/A");
        a.method(row.old_flags, "m", "()V");
        if (row.new_flags != 0xFFFF) b.method(row.new_flags, "m", "()V");
        ApiOptions options;
        // This is the one field the test sets; the other options keep their defaults.
        options.visibility = row.level;
        EXPECT_EQ(kinds_of(compare_bytes(a.bytes(), b.bytes(), {}, {}, options).changes), sorted(row.expected));
    }
}

// Which classes are API: nested ones by their InnerClasses entries and those
// of the classes around them.
TEST(CompareApi, ClassInApi) {
    using Inner = Cls::Inner;
    struct Row {
        const char* what;
        const char* name;
        uint16_t flags;
        std::vector<Inner> inner_classes;  // none: no InnerClasses attribute
        Visibility level;
        bool in_api;
    };
    constexpr uint16_t kPublicClass = ACC_PUBLIC | ACC_SUPER;
    // Nested rows keep the class's own flags apart from the flags of its InnerClasses entry. A
    // protected nested class has public access_flags in its class file, so a decision based on
    // those alone would get the -public row wrong. The row with a private class in between lists
    // two entries, since the path from N to M to O has to be followed.
    const Row rows[] = {
        {"public top-level", "p/A", kPublicClass, {}, Visibility::Public, true},
        {"package-private top-level", "p/A", ACC_SUPER, {}, Visibility::Protected, false},
        {"package-private top-level at -package", "p/A", ACC_SUPER, {}, Visibility::Package, true},
        {"synthetic", "p/A", kPublicClass | ACC_SYNTHETIC, {}, Visibility::Private, false},
        {"public nested in a public class",
         "p/O$N",
         kPublicClass,
         {{"p/O$N", "p/O", "N", ACC_PUBLIC | ACC_STATIC}},
         Visibility::Public,
         true},
        {"protected nested at -public",
         "p/O$N",
         kPublicClass,
         {{"p/O$N", "p/O", "N", ACC_PROTECTED | ACC_STATIC}},
         Visibility::Public,
         false},
        {"protected nested at -protected",
         "p/O$N",
         kPublicClass,
         {{"p/O$N", "p/O", "N", ACC_PROTECTED | ACC_STATIC}},
         Visibility::Protected,
         true},
        {"private nested",
         "p/O$N",
         ACC_SUPER,
         {{"p/O$N", "p/O", "N", ACC_PRIVATE | ACC_STATIC}},
         Visibility::Package,
         false},
        {"public nested in a private nested class",
         "p/O$M$N",
         kPublicClass,
         {{"p/O$M$N", "p/O$M", "N", ACC_PUBLIC | ACC_STATIC}, {"p/O$M", "p/O", "M", ACC_PRIVATE | ACC_STATIC}},
         Visibility::Package,
         false},
        {"anonymous", "p/O$1", ACC_SUPER, {{"p/O$1", nullptr, nullptr, 0}}, Visibility::Private, false},
        {"local", "p/O$1L", ACC_SUPER, {{"p/O$1L", nullptr, "L", 0}}, Visibility::Private, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Cls c(row.name, "java/lang/Object", row.flags);
        // With no rows the attribute is left out altogether, as in a top-level class without
        // nested ones, instead of being written with a count of 0.
        if (!row.inner_classes.empty()) c.attribute(c.inner_classes(row.inner_classes));
        ParsedClass parsed(c.bytes(), PoolKinds::Extended);
        // Fatal, since the model is read through a pointer below.
        ASSERT_TRUE(parsed);
        ApiOptions options;
        options.visibility = row.level;
        // The call gets the model and the options but no build, so it can judge by what this one
        // class file says. Whether the top-level class is itself public is a question for the
        // comparison, which the next test covers.
        EXPECT_EQ(class_in_api(*parsed.model, options), row.in_api);
    }
}

// A public nested class of a package-private class is no API: its
// top-level class is read from the build, and only when there is a change.
TEST(CompareApi, NestedClassOfAHiddenTopLevelClass) {
    // The two versions of the nested class differ by m() at most. Its InnerClasses entry says
    // public, so what hides it must come from p/O.
    auto nested = [](bool with_method) {
        Cls c("p/O$N");
        c.attribute(c.inner_classes({{"p/O$N", "p/O", "N", ACC_PUBLIC | ACC_STATIC}}));
        if (with_method) c.method(kPublic, "m", "()V");
        return c.bytes();
    };
    // Four builds that differ only in the access of p/O. They can be reused in the calls below,
    // since compare_bytes() copies them.
    MapSide hidden_old, hidden_new, public_old, public_new;
    hidden_old.add(Cls("p/O", "java/lang/Object", ACC_SUPER));
    hidden_new.add(Cls("p/O", "java/lang/Object", ACC_SUPER));
    public_old.add(Cls("p/O"));
    public_new.add(Cls("p/O"));
    EXPECT_TRUE(compare_bytes(nested(true), nested(false), hidden_old, hidden_new).changes.empty());
    EXPECT_EQ(kinds_of(compare_bytes(nested(true), nested(false), public_old, public_new).changes),
              std::vector<std::string>{"method-removed m:()V"});
    // Not read at all for a class with nothing to report.
    Compared unchanged = compare_bytes(nested(true), nested(true), public_old, public_new);
    EXPECT_EQ(unchanged.old_lookups + unchanged.new_lookups, 0);
    // The top-level class made package-private: its nested class leaves the API.
    EXPECT_EQ(kinds_of(compare_bytes(nested(true), nested(true), public_old, hidden_new).changes),
              std::vector<std::string>{});
    // Unlike the call before, the nested class itself has changed here, so the builds are read and
    // p/O is found to be hidden in the new one. The nested class leaving the API is then the one
    // change reported; the loss of m() is not listed beside it. In the call before, the class
    // files were identical and p/O was not looked at.
    EXPECT_EQ(kinds_of(compare_bytes(nested(true), nested(false), public_old, hidden_new).changes),
              std::vector<std::string>{"class-less-accessible"});
}

// A member gone from the class but still inherited from a supertype of the
// new build is no removal; one inherited with less access, or as an
// abstract method of a concrete class, still is.
TEST(CompareApi, MemberMovedToASupertype) {
    struct Row {
        const char* what;
        // Fills the superclass of the new build with a candidate for the lost m().
        std::function<void(Cls&)> base;
        bool moved;
    };
    // A member counts as moved when name, descriptor and static-ness match and the access is no
    // lower. The first row meets that, and the other three each break one condition: protected
    // access, a static method, another parameter list.
    const Row rows[] = {
        {"public void m() in the superclass", [](Cls& c) { c.method(kPublic, "m", "()V"); }, true},
        {"protected void m() in the superclass", [](Cls& c) { c.method(ACC_PROTECTED, "m", "()V"); }, false},
        {"static void m() in the superclass", [](Cls& c) { c.method(kPublic | ACC_STATIC, "m", "()V"); }, false},
        {"void m(int) in the superclass", [](Cls& c) { c.method(kPublic, "m", "(I)V"); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Both versions extend p/Base, so no supertype changes and the loss of m() is the single
        // difference between them.
        Cls a("p/A", "p/Base"), b("p/A", "p/Base");
        a.method(kPublic, "m", "()V");
        Cls base("p/Base");
        row.base(base);
        // The new build alone holds p/Base; the old side stays empty. Where a member went is a
        // question about the new supertypes.
        MapSide new_side;
        new_side.add(base);
        Compared result = compare_bytes(a.bytes(), b.bytes(), {}, new_side);
        EXPECT_EQ(kinds_of(result.changes),
                  std::vector<std::string>{row.moved ? "method-moved-to-supertype m:()V" : "method-removed m:()V"});
    }
    // Two levels up, through a superinterface's default method.
    Cls a("p/A", "p/Mid"), b("p/A", "p/Mid");
    // The two members are in the old version alone. They must be found again by going from p/A to
    // p/Mid and from there to the interface p/I, as p/Mid does not declare them itself.
    a.method(kPublic, "run", "()V").field(kPublic | ACC_STATIC | ACC_FINAL, "K", "I");
    Cls mid("p/Mid", "p/Base");
    mid.implements("p/I");
    Cls i("p/I", "java/lang/Object", kInterface);
    // `run` has no ACC_ABSTRACT in an interface, which makes it a default method and so a real
    // replacement for the one removed from the class.
    i.method(kPublic, "run", "()V").field(kPublic | ACC_STATIC | ACC_FINAL, "K", "I");
    MapSide new_side;
    new_side.add(mid);
    new_side.add(Cls("p/Base"));
    new_side.add(i);
    // The parentheses around the expected list are needed: the preprocessor does not see braces as
    // grouping, and the comma between the two strings would split the macro argument.
    EXPECT_EQ(kinds_of(compare_bytes(a.bytes(), b.bytes(), {}, new_side).changes),
              (std::vector<std::string>{"field-moved-to-supertype K:I", "method-moved-to-supertype run:()V"}));
}

// The supertypes: the whole set of them matters, read through the builds
// only when the class names other direct ones.
TEST(CompareApi, Supertypes) {
    MapSide old_side, new_side;
    Cls b("p/B", "p/C");
    // The old build knows B and C, the new one C and D. Each side holds the chain its own version
    // of p/A needs, so the superclass of B has to be looked up in the old build.
    old_side.add(b);
    old_side.add(Cls("p/C"));
    new_side.add(Cls("p/C"));
    new_side.add(Cls("p/D", "p/C"));
    // class A extends B (B extends C) becomes class A extends C: B lost.
    Compared result = compare_bytes(Cls("p/A", "p/B").bytes(), Cls("p/A", "p/C").bytes(), old_side, new_side);
    // The old supertypes are B and C, the new one is C. C is now a direct superclass, but it was
    // in the set before, so it is not reported as added.
    EXPECT_EQ(kinds_of(result.changes), std::vector<std::string>{"supertype-removed"});
    ASSERT_EQ(result.changes.size(), 1u);
    EXPECT_EQ(result.changes[0].before, "p.B");
    // class A extends B becomes class A extends D (D extends C): B lost, D gained, C kept.
    result = compare_bytes(Cls("p/A", "p/B").bytes(), Cls("p/A", "p/D").bytes(), old_side, new_side);
    // The old set is B and C, the new set is D and C: one lost, one gained, and C drops out of the
    // comparison although neither version names it directly.
    EXPECT_EQ(kinds_of(result.changes), (std::vector<std::string>{"supertype-added", "supertype-removed"}));
    // implements Supplier<A> added to a class without type parameters: the
    // new supertype alone, not a change of the class's generics.
    Cls plain("p/A"), supplier("p/A");
    supplier.implements("java/util/function/Supplier");
    // The Signature appears together with the interface and would look like a new generic
    // declaration if it were compared by itself. Supplier is in neither build, and the added
    // supertype is still reported from the name in the class file.
    supplier.attribute(supplier.signature("Ljava/lang/Object;Ljava/util/function/Supplier<Lp/A;>;"));
    EXPECT_EQ(kinds_of(compare_bytes(plain.bytes(), supplier.bytes()).changes),
              std::vector<std::string>{"supertype-added"});
    // implements Runnable added to an abstract class that does not implement run().
    Cls abstract_old("p/X", "java/lang/Object", ACC_PUBLIC | ACC_SUPER | ACC_ABSTRACT);
    Cls abstract_new("p/X", "java/lang/Object", ACC_PUBLIC | ACC_SUPER | ACC_ABSTRACT);
    // The interface is put in the package p and in the build, so that its abstract method can be
    // read there. The class stays abstract and is therefore valid without run(), but concrete
    // subclasses now owe an implementation.
    abstract_new.implements("p/Task");
    Cls task("p/Task", "java/lang/Object", kInterface);
    task.method(kPublic | ACC_ABSTRACT, "run", "()V");
    MapSide with_task;
    with_task.add(task);
    EXPECT_EQ(kinds_of(compare_bytes(abstract_old.bytes(), abstract_new.bytes(), {}, with_task).changes),
              std::vector<std::string>{"abstract-supertype-added"});
    // ... and to one that does.
    abstract_new.method(kPublic, "run", "()V");
    // The new version now declares run() itself, so subclasses have nothing to implement and the
    // kind softens to supertype-added. The old version still lacks the method, so its addition is
    // reported too.
    EXPECT_EQ(kinds_of(compare_bytes(abstract_old.bytes(), abstract_new.bytes(), {}, with_task).changes),
              (std::vector<std::string>{"method-added run:()V", "supertype-added"}));
}

// Whether a thrown type is checked is read from its superclasses.
TEST(CompareApi, CheckedExceptions) {
    MapSide side;
    // Fault is unchecked through RuntimeException and Broken is checked through IOException. The
    // platform classes themselves are not in the build, so the walk up has to end at names that
    // are already known.
    side.add(Cls("p/Fault", "java/lang/RuntimeException"));
    side.add(Cls("p/Broken", "java/io/IOException"));
    struct Row {
        std::initializer_list<const char*> before, after;
        std::vector<std::string> expected;
    };
    // What counts is whether callers must handle something new. Fault is unchecked and Broken is
    // already covered by IOException, so the first two rows are just throws-changed. Going from
    // Broken to the wider IOException adds an exception to handle, and the opposite direction
    // removes one. IOException and SQLException do not cover each other, so replacing one by the
    // other is both.
    const Row rows[] = {
        {{}, {"p/Fault"}, {"method-throws-changed m:()V"}},
        {{"java/io/IOException"}, {"java/io/IOException", "p/Broken"}, {"method-throws-changed m:()V"}},
        {{"p/Broken"}, {"java/io/IOException"}, {"method-throws-added m:()V"}},
        {{"java/io/IOException"}, {"p/Broken"}, {"method-throws-removed m:()V"}},
        {{"java/io/IOException"},
         {"java/sql/SQLException"},
         {"method-throws-added m:()V", "method-throws-removed m:()V"}},
    };
    for (const Row& row : rows) {
        Cls a("p/A"), b("p/A");
        a.method(kPublic, "m", "()V", {a.exceptions(row.before)});
        b.method(kPublic, "m", "()V", {b.exceptions(row.after)});
        // The same build serves as old and new, so differences come from the throws clauses and
        // not from a changed exception hierarchy.
        EXPECT_EQ(kinds_of(compare_bytes(a.bytes(), b.bytes(), side, side).changes), sorted(row.expected));
    }
}

TEST(CompareApi, ModuleInfo) {
    Module base;
    // The rows below address these entries by position: requires_[1] is java.xml, java.sql is last
    // for pop_back(), exports[0] is p and exports[1] is q. Reordering or extending the lists
    // changes what those rows test.
    base.requires_ = {{"java.base", ACC_MANDATED}, {"java.xml", ACC_TRANSITIVE}, {"java.sql", 0}};
    base.exports = {{"p", {}}, {"q", {"m.friend", "m.other"}}};
    base.opens = {{"p.impl", {}}};
    base.uses = {"p/Service"};
    base.provides = {{"p/Service", {"p/impl/One", "p/impl/Two"}}};

    struct Row {
        const char* what;
        std::function<void(Module&)> change;
        std::vector<std::string> expected;
    };
    // Two different edits give exports-narrowed: p goes from everyone to one module, and q goes
    // from two modules to one. Clearing the list of q gives exports-widened, because an empty list
    // means everyone.
    const Row rows[] = {
        {"nothing", [](Module&) {}, {}},
        {"exports p dropped", [](Module& m) { m.exports.erase(m.exports.begin()); }, {"exports-removed"}},
        {"exports p to m.friend", [](Module& m) { m.exports[0].to = {"m.friend"}; }, {"exports-narrowed"}},
        {"exports q to m.friend only", [](Module& m) { m.exports[1].to = {"m.friend"}; }, {"exports-narrowed"}},
        {"exports q to everyone", [](Module& m) { m.exports[1].to = {}; }, {"exports-widened"}},
        {"exports r added",
         [](Module& m) {
             // An empty target list again, so r is exported to everyone.
             m.exports.push_back({"r", {}});
         },
         {"exports-added"}},
        {"requires transitive java.xml becomes requires java.xml",
         [](Module& m) { m.requires_[1].flags = 0; },
         {"requires-transitive-removed"}},
        {"requires java.sql dropped", [](Module& m) { m.requires_.pop_back(); }, {"requires-removed"}},
        {"opens p.impl dropped", [](Module& m) { m.opens.clear(); }, {"opens-removed"}},
        {"provides p.Service with p.impl.One only",
         [](Module& m) { m.provides[0].with = {"p/impl/One"}; },
         {"provides-removed"}},
        {"uses p.Other added", [](Module& m) { m.uses.push_back("p/Other"); }, {"uses-added"}},
        {"open module", [](Module& m) { m.flags = ACC_OPEN; }, {"module-made-open"}},
        {"module renamed", [](Module& m) { m.name = "n"; }, {"module-renamed"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Works on a copy, so one row's edit does not carry over to the next.
        Module changed = base;
        row.change(changed);
        EXPECT_EQ(kinds_of(compare_bytes(base.bytes(), changed.bytes()).changes), sorted(row.expected));
    }
    Module narrowed = base;
    // Removes the first entry, p, leaving q as the only export.
    narrowed.exports.erase(narrowed.exports.begin());
    Compared result = compare_bytes(base.bytes(), narrowed.bytes());
    ASSERT_EQ(result.changes.size(), 1u);
    // A module descriptor is reported under the class name "module-info" and not under the
    // module's name, m.
    EXPECT_EQ(result.changes[0].cls, "module-info");
    EXPECT_EQ(result.changes[0].before, "exports p");
    EXPECT_EQ(result.changes[0].client, "module-reader");
    result = compare_bytes(base.bytes(), {});
    ASSERT_EQ(result.changes.size(), 1u);
    // The removal of a module descriptor uses the same kind as that of a class, but its text is
    // the module declaration instead of a class declaration.
    EXPECT_EQ(result.changes[0].kind, "class-removed");
    EXPECT_EQ(result.changes[0].before, "module m");
    Module transitive = base;
    // Clears the flags of java.xml. The dependency remains, so the change is reported as one entry
    // with a text on both sides instead of as a removal and an addition.
    transitive.requires_[1].flags = 0;
    result = compare_bytes(base.bytes(), transitive.bytes());
    ASSERT_EQ(result.changes.size(), 1u);
    EXPECT_EQ(result.changes[0].before, "requires transitive java.xml");
    EXPECT_EQ(result.changes[0].after, "requires java.xml");
}

// Damaged and unusual class files, against themselves and against each
// other: whatever they hold, the rules read them through the bounded views.
TEST(CompareApi, HandBuiltAndDamagedClasses) {
    std::vector<NamedClass> classes = hand_built_classes();
    MapSide side;
    // One build holds all of these classes and serves as both old and new, so a lookup from one
    // damaged class can lead into another. If two of them share a name, the later one is kept.
    for (const NamedClass& c : classes) side.classes[c.name] = c.bytes;
    for (const NamedClass& a : classes)
        for (const NamedClass& b : classes) {
            SCOPED_TRACE(a.name + " / " + b.name);
            ParsedClass x(a.bytes, PoolKinds::Extended), y(b.bytes, PoolKinds::Extended);
            // Classes that do not parse are skipped, which is why the comparison is called
            // directly here: compare_bytes() would record a failure for them.
            if (!x || !y) continue;
            // The narrowest and the widest level, so that members of every access are read at
            // least once.
            for (Visibility level : {Visibility::Public, Visibility::Private}) {
                ApiOptions options;
                options.visibility = level;
                std::vector<Change> out;
                compare_class_api(x.model, y.model, side.side(), side.side(), options, out);
                // Decided by content and not by name, so two entries with equal bytes under
                // different names must also give no changes.
                if (a.bytes == b.bytes) {
                    EXPECT_TRUE(out.empty());
                }
                // With such input the exact changes are not laid down; the demand is that whatever
                // is reported has a kind from the table.
                for (const Change& c : out) EXPECT_NE(kind_named(c.kind), nullptr);
            }
        }
}

// docs/compare.md's table of kinds lists exactly the kinds the rules report,
// each with its verdicts, client and section.
TEST(CompareApi, DocumentedKindsTable) {
    std::ifstream in(source_path("docs/compare.md"));
    // Fatal, because without the document every kind would be reported as missing.
    ASSERT_TRUE(in) << "docs/compare.md";
    std::string line;
    bool in_section = false;
    struct Documented {
        std::string binary, source, client, section;
    };
    std::map<std::string, Documented> documented;
    // Reduces a table cell to its bare text: spaces at both ends go, then a pair of backticks, and
    // a lone dash becomes empty. " `class-removed` " gives "class-removed", and the dash cell of a
    // kind that affects nobody gives "", which equals that kind's client. A blank cell has no
    // first character to find and is turned into an empty string before substr() could be given an
    // invalid position.
    auto cell = [](std::string s) {
        size_t a = s.find_first_not_of(' ');
        size_t b = s.find_last_not_of(' ');
        s = a == std::string::npos ? "" : s.substr(a, b - a + 1);
        if (s.size() >= 2 && s.front() == '`' && s.back() == '`') s = s.substr(1, s.size() - 2);
        return s == "—" ? "" : s;
    };
    while (std::getline(in, line)) {
        // A second-level heading opens or closes the section. Third-level headings start with
        // "###" and do not match the prefix, so subsections stay inside it.
        if (line.rfind("## ", 0) == 0) in_section = line == "## The kinds of API change";
        // Only rows whose first cell starts with a backtick are taken, which passes over the
        // header row, the separator row and the running text.
        if (!in_section || line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        // Drops the leading bar, so that the first piece is the kind's name and not an empty cell.
        // The bar at the end of the row adds no extra piece.
        std::stringstream row(line.substr(1));
        for (std::string c; std::getline(row, c, '|');) cells.push_back(cell(c));
        // Fatal, as the cells up to index 4 are read below: kind, binary, source, client, section.
        // Further columns would be ignored.
        ASSERT_GE(cells.size(), 5u) << line;
        // Checked before the assignment, which would replace an earlier row for the same kind
        // without a trace.
        EXPECT_EQ(documented.count(cells[0]), 0u) << "listed twice: " << cells[0];
        documented[cells[0]] = {cells[1], cells[2], cells[3], cells[4]};
    }
    auto word = [](Verdict v) { return v == Verdict::Compatible ? "compatible" : "incompatible"; };
    // The first of two directions: names in the document that the code does not have. The loop
    // after it goes the other way and also compares the columns, so the two lists must match
    // exactly.
    for (const auto& [name, row] : documented)
        EXPECT_NE(kind_named(name), nullptr) << "docs/compare.md lists a kind the rules do not have: " << name;
    for (const ApiChangeKind& k : api_change_kinds()) {
        auto it = documented.find(k.name);
        if (it == documented.end()) {
            // Records the failure and goes on, so that one run names all the kinds that are
            // missing; it also keeps the lines below from reading through end().
            ADD_FAILURE() << "docs/compare.md does not list " << k.name;
            continue;
        }
        SCOPED_TRACE(k.name);
        EXPECT_EQ(it->second.binary, word(k.binary));
        EXPECT_EQ(it->second.source, word(k.source));
        EXPECT_EQ(it->second.client, k.client);
        EXPECT_EQ(it->second.section, k.section);
    }
}

}  // namespace
