// The API comparison of one class: the table of kinds, then the rules that
// find them, class by class, member by member.
//
// Members are paired by name and descriptor: each class's fields and methods
// are put in one array each, sorted once by the two texts, and the two
// builds' arrays walked side by side. Synthetic and bridge members, and the
// static initializer, are no API. The other classes a rule needs (the
// supertypes of a class whose declared ones changed, the supertypes that a
// removed member may have moved to, the superclasses of a thrown type, a
// nested class's top-level class) are read through the sides when the rule
// is reached, and kept for the rest of the call only.
#include "compare/api.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "classfile/access_flags.h"
#include "classfile/parser.h"
#include "classfile/reader.h"
#include "listing/attributes/annotation_layout.h"
#include "listing/attributes/annotation_text.h"
#include "listing/attributes/layouts.h"
#include "listing/attributes/signature.h"
#include "listing/class/declarations.h"
#include "listing/code/instruction.h"
#include "listing/text/descriptor.h"
#include "listing/text/text.h"

namespace {

constexpr Verdict C = Verdict::Compatible;
constexpr Verdict I = Verdict::Incompatible;

// The kinds, in the order of the table below and of docs/compare.md.
enum class Kind : uint8_t {
    ClassAdded,
    ClassRemoved,
    ClassLessAccessible,
    ClassMoreAccessible,
    ClassKindChanged,
    ClassMadeAbstract,
    ClassNoLongerAbstract,
    ClassMadeFinal,
    ClassNoLongerFinal,
    ClassMadeSealed,
    InterfaceMadeSealed,
    ClassNoLongerSealed,
    PermitsNarrowed,
    PermitsWidened,
    SupertypeRemoved,
    SupertypeAdded,
    AbstractSupertypeAdded,
    ClassGenericsChanged,
    RecordComponentsChanged,
    RecordComponentsReordered,
    Deprecated,
    Undeprecated,
    FieldAdded,
    FieldRemoved,
    FieldMovedToSupertype,
    FieldTypeChanged,
    FieldGenericsChanged,
    FieldLessAccessible,
    FieldMoreAccessible,
    FieldMadeFinal,
    FieldNoLongerFinal,
    FieldMadeStatic,
    FieldNoLongerStatic,
    FieldModifiersChanged,
    ConstantValueChanged,
    ConstantRemoved,
    ConstantNoLongerConstant,
    ConstantAdded,
    EnumConstantAdded,
    EnumConstantRemoved,
    MethodAdded,
    OverloadAdded,
    MethodRemoved,
    MethodMovedToSupertype,
    MethodResultChanged,
    MethodGenericsChanged,
    MethodLessAccessible,
    MethodMoreAccessible,
    OverridableMethodMoreAccessible,
    MethodMadeAbstract,
    MethodNoLongerAbstract,
    MethodMadeFinal,
    MethodNoLongerFinal,
    MethodMadeStatic,
    MethodNoLongerStatic,
    MethodThrowsAdded,
    MethodThrowsRemoved,
    MethodThrowsChanged,
    MethodVarargsRemoved,
    MethodVarargsAdded,
    MethodModifiersChanged,
    AbstractMethodAdded,
    InterfaceMethodAdded,
    DefaultMethodAdded,
    SealedDefaultMethodAdded,
    MethodDefaultAdded,
    MethodDefaultRemoved,
    AnnotationElementAdded,
    AnnotationRequiredElementAdded,
    AnnotationDefaultAdded,
    AnnotationDefaultRemoved,
    AnnotationDefaultChanged,
    AnnotationRetentionShortened,
    ModuleRenamed,
    ModuleVersionChanged,
    ModuleMadeOpen,
    ModuleNoLongerOpen,
    RequiresAdded,
    RequiresRemoved,
    RequiresChanged,
    RequiresTransitiveRemoved,
    ExportsAdded,
    ExportsRemoved,
    ExportsWidened,
    ExportsNarrowed,
    OpensAdded,
    OpensRemoved,
    OpensWidened,
    OpensNarrowed,
    UsesAdded,
    UsesRemoved,
    ProvidesAdded,
    ProvidesRemoved,
};

struct KindRow {
    Kind kind;
    ApiChangeKind row;
};

// Sections of the Java Language Specification, Java SE 17 edition, chapter 13
// (and 9.6.4.6 for @Deprecated).
constexpr char kPackages[] = "13.3 Evolution of Packages and Modules";
constexpr char kClasses[] = "13.4 Evolution of Classes, 13.5 Evolution of Interfaces";
constexpr char kAbstractClasses[] = "13.4.1 abstract Classes";
constexpr char kSealedClasses[] = "13.4.2.1 sealed Classes, 13.5.2 sealed and non-sealed Interfaces";
constexpr char kFinalClasses[] = "13.4.2.3 final Classes";
constexpr char kPublicClasses[] = "13.4.3 public Classes, 13.5.1 public Interfaces";
constexpr char kSupertypes[] = "13.4.4 Superclasses and Superinterfaces, 13.5.3 Superinterfaces";
constexpr char kClassTypeParameters[] = "13.4.5 Class Type Parameters, 13.5.5 Interface Type Parameters";
constexpr char kAccess[] = "13.4.7 Access to Members and Constructors";
constexpr char kFields[] = "13.4.8 Field Declarations, 13.5.6 Field Declarations";
constexpr char kFinalFields[] = "13.4.9 final Fields and static Constant Variables";
constexpr char kStaticFields[] = "13.4.10 static Fields";
constexpr char kTransientFields[] = "13.4.11 transient Fields";
constexpr char kMethods[] = "13.4.12 Method and Constructor Declarations";
constexpr char kMethodTypeParameters[] = "13.4.13 Method and Constructor Type Parameters";
constexpr char kFormalParameters[] = "13.4.14 Method and Constructor Formal Parameters";
constexpr char kResults[] = "13.4.15 Method Result Type";
constexpr char kAbstractMethods[] = "13.4.16 abstract Methods";
constexpr char kFinalMethods[] = "13.4.17 final Methods";
constexpr char kStaticMethods[] = "13.4.19 static Methods";
constexpr char kModifierMethods[] = "13.4.18 native Methods, 13.4.20 synchronized Methods";
constexpr char kOverloading[] = "13.4.23 Method and Constructor Overloading";
constexpr char kThrows[] = "13.4.21 Method and Constructor Throws";
constexpr char kEnums[] = "13.4.26 Evolution of Enum Classes";
constexpr char kRecords[] = "13.4.27 Evolution of Record Classes";
constexpr char kInterfaceMembers[] = "13.5.4 Interface Members";
constexpr char kInterfaceMethods[] = "13.5.7 Interface Method Declarations";
constexpr char kAnnotations[] = "13.5.8 Evolution of Annotation Interfaces";
constexpr char kDeprecation[] = "9.6.4.6 @Deprecated";

constexpr KindRow kKindRows[] = {
    {Kind::ClassAdded, {"class-added", C, C, "", kPackages}},
    {Kind::ClassRemoved, {"class-removed", I, I, "caller", kPackages}},
    {Kind::ClassLessAccessible, {"class-less-accessible", I, I, "caller", kPublicClasses}},
    {Kind::ClassMoreAccessible, {"class-more-accessible", C, C, "", kPublicClasses}},
    {Kind::ClassKindChanged, {"class-kind-changed", I, I, "caller", kClasses}},
    {Kind::ClassMadeAbstract, {"class-made-abstract", I, I, "caller", kAbstractClasses}},
    {Kind::ClassNoLongerAbstract, {"class-no-longer-abstract", C, C, "", kAbstractClasses}},
    {Kind::ClassMadeFinal, {"class-made-final", I, I, "subclass", kFinalClasses}},
    {Kind::ClassNoLongerFinal, {"class-no-longer-final", C, C, "", kFinalClasses}},
    {Kind::ClassMadeSealed, {"class-made-sealed", I, I, "subclass", kSealedClasses}},
    {Kind::InterfaceMadeSealed, {"interface-made-sealed", I, I, "implementor", kSealedClasses}},
    {Kind::ClassNoLongerSealed, {"class-no-longer-sealed", C, I, "caller", kSealedClasses}},
    {Kind::PermitsNarrowed, {"permits-narrowed", I, I, "subclass", kSealedClasses}},
    {Kind::PermitsWidened, {"permits-widened", C, I, "caller", kSealedClasses}},
    {Kind::SupertypeRemoved, {"supertype-removed", I, I, "caller", kSupertypes}},
    {Kind::SupertypeAdded, {"supertype-added", C, C, "", kSupertypes}},
    {Kind::AbstractSupertypeAdded, {"abstract-supertype-added", C, I, "implementor", kSupertypes}},
    {Kind::ClassGenericsChanged, {"class-generics-changed", C, I, "caller", kClassTypeParameters}},
    {Kind::RecordComponentsChanged, {"record-components-changed", C, I, "caller", kRecords}},
    {Kind::RecordComponentsReordered, {"record-components-reordered", I, C, "caller", kRecords}},
    {Kind::Deprecated, {"deprecated", C, C, "", kDeprecation}},
    {Kind::Undeprecated, {"undeprecated", C, C, "", kDeprecation}},
    {Kind::FieldAdded, {"field-added", C, C, "", kFields}},
    {Kind::FieldRemoved, {"field-removed", I, I, "caller", kFields}},
    {Kind::FieldMovedToSupertype, {"field-moved-to-supertype", C, C, "", kFields}},
    {Kind::FieldTypeChanged, {"field-type-changed", I, I, "caller", kFields}},
    {Kind::FieldGenericsChanged, {"field-generics-changed", C, I, "caller", kFields}},
    {Kind::FieldLessAccessible, {"field-less-accessible", I, I, "caller", kAccess}},
    {Kind::FieldMoreAccessible, {"field-more-accessible", C, C, "", kAccess}},
    {Kind::FieldMadeFinal, {"field-made-final", I, I, "caller", kFinalFields}},
    {Kind::FieldNoLongerFinal, {"field-no-longer-final", C, C, "", kFinalFields}},
    {Kind::FieldMadeStatic, {"field-made-static", I, C, "caller", kStaticFields}},
    {Kind::FieldNoLongerStatic, {"field-no-longer-static", I, I, "caller", kStaticFields}},
    {Kind::FieldModifiersChanged, {"field-modifiers-changed", C, C, "", kTransientFields}},
    {Kind::ConstantValueChanged, {"constant-value-changed", I, C, "caller", kFinalFields}},
    {Kind::ConstantRemoved, {"constant-removed", I, I, "caller", kFinalFields}},
    {Kind::ConstantNoLongerConstant, {"constant-no-longer-constant", C, I, "caller", kFinalFields}},
    {Kind::ConstantAdded, {"constant-added", C, C, "", kFinalFields}},
    {Kind::EnumConstantAdded, {"enum-constant-added", C, I, "caller", kEnums}},
    {Kind::EnumConstantRemoved, {"enum-constant-removed", I, I, "caller", kEnums}},
    {Kind::MethodAdded, {"method-added", C, C, "", kMethods}},
    {Kind::OverloadAdded, {"overload-added", C, I, "caller", kOverloading}},
    {Kind::MethodRemoved, {"method-removed", I, I, "caller", kMethods}},
    {Kind::MethodMovedToSupertype, {"method-moved-to-supertype", C, C, "", kMethods}},
    {Kind::MethodResultChanged, {"method-result-changed", I, I, "caller", kResults}},
    {Kind::MethodGenericsChanged, {"method-generics-changed", C, I, "caller", kMethodTypeParameters}},
    {Kind::MethodLessAccessible, {"method-less-accessible", I, I, "caller", kAccess}},
    {Kind::MethodMoreAccessible, {"method-more-accessible", C, C, "", kAccess}},
    {Kind::OverridableMethodMoreAccessible, {"overridable-method-more-accessible", C, I, "subclass", kAccess}},
    {Kind::MethodMadeAbstract, {"method-made-abstract", I, I, "subclass", kAbstractMethods}},
    {Kind::MethodNoLongerAbstract, {"method-no-longer-abstract", C, C, "", kAbstractMethods}},
    {Kind::MethodMadeFinal, {"method-made-final", I, I, "subclass", kFinalMethods}},
    {Kind::MethodNoLongerFinal, {"method-no-longer-final", C, C, "", kFinalMethods}},
    {Kind::MethodMadeStatic, {"method-made-static", I, I, "caller", kStaticMethods}},
    {Kind::MethodNoLongerStatic, {"method-no-longer-static", I, I, "caller", kStaticMethods}},
    {Kind::MethodThrowsAdded, {"method-throws-added", C, I, "caller", kThrows}},
    {Kind::MethodThrowsRemoved, {"method-throws-removed", C, I, "caller", kThrows}},
    {Kind::MethodThrowsChanged, {"method-throws-changed", C, C, "", kThrows}},
    {Kind::MethodVarargsRemoved, {"method-varargs-removed", C, I, "caller", kFormalParameters}},
    {Kind::MethodVarargsAdded, {"method-varargs-added", C, C, "", kFormalParameters}},
    {Kind::MethodModifiersChanged, {"method-modifiers-changed", C, C, "", kModifierMethods}},
    {Kind::AbstractMethodAdded, {"abstract-method-added", C, I, "subclass", kAbstractMethods}},
    {Kind::InterfaceMethodAdded, {"interface-method-added", C, I, "implementor", kInterfaceMembers}},
    {Kind::DefaultMethodAdded, {"default-method-added", I, I, "implementor", kInterfaceMethods}},
    {Kind::SealedDefaultMethodAdded, {"sealed-default-method-added", C, C, "", kInterfaceMethods}},
    {Kind::MethodDefaultAdded, {"method-default-added", C, C, "", kInterfaceMethods}},
    {Kind::MethodDefaultRemoved, {"method-default-removed", I, I, "implementor", kInterfaceMethods}},
    {Kind::AnnotationElementAdded, {"annotation-element-added", C, C, "", kAnnotations}},
    {Kind::AnnotationRequiredElementAdded,
     {"annotation-required-element-added", C, I, "annotation-user", kAnnotations}},
    {Kind::AnnotationDefaultAdded, {"annotation-default-added", C, C, "", kAnnotations}},
    {Kind::AnnotationDefaultRemoved, {"annotation-default-removed", I, I, "annotation-user", kAnnotations}},
    {Kind::AnnotationDefaultChanged, {"annotation-default-changed", C, C, "", kAnnotations}},
    {Kind::AnnotationRetentionShortened, {"annotation-retention-shortened", I, C, "annotation-user", kAnnotations}},
    {Kind::ModuleRenamed, {"module-renamed", I, I, "module-reader", kPackages}},
    {Kind::ModuleVersionChanged, {"module-version-changed", C, C, "", kPackages}},
    {Kind::ModuleMadeOpen, {"module-made-open", C, C, "", kPackages}},
    {Kind::ModuleNoLongerOpen, {"module-no-longer-open", I, C, "module-reader", kPackages}},
    {Kind::RequiresAdded, {"requires-added", C, C, "", kPackages}},
    {Kind::RequiresRemoved, {"requires-removed", C, C, "", kPackages}},
    {Kind::RequiresChanged, {"requires-changed", C, C, "", kPackages}},
    {Kind::RequiresTransitiveRemoved, {"requires-transitive-removed", I, I, "module-reader", kPackages}},
    {Kind::ExportsAdded, {"exports-added", C, C, "", kPackages}},
    {Kind::ExportsRemoved, {"exports-removed", I, I, "module-reader", kPackages}},
    {Kind::ExportsWidened, {"exports-widened", C, C, "", kPackages}},
    {Kind::ExportsNarrowed, {"exports-narrowed", I, I, "module-reader", kPackages}},
    {Kind::OpensAdded, {"opens-added", C, C, "", kPackages}},
    {Kind::OpensRemoved, {"opens-removed", I, C, "module-reader", kPackages}},
    {Kind::OpensWidened, {"opens-widened", C, C, "", kPackages}},
    {Kind::OpensNarrowed, {"opens-narrowed", I, C, "module-reader", kPackages}},
    {Kind::UsesAdded, {"uses-added", C, C, "", kPackages}},
    {Kind::UsesRemoved, {"uses-removed", C, C, "", kPackages}},
    {Kind::ProvidesAdded, {"provides-added", C, C, "", kPackages}},
    {Kind::ProvidesRemoved, {"provides-removed", I, C, "service-user", kPackages}},
};

constexpr size_t kKindCount = sizeof kKindRows / sizeof kKindRows[0];

constexpr bool rows_in_kind_order() {
    for (size_t i = 0; i < kKindCount; ++i)
        if (static_cast<size_t>(kKindRows[i].kind) != i) return false;
    return kKindCount == static_cast<size_t>(Kind::ProvidesRemoved) + 1;
}
static_assert(rows_in_kind_order(), "kKindRows lists every Kind once, in its order");

// The rows as the header hands them out.
constexpr std::array<ApiChangeKind, kKindCount> kKinds = [] {
    std::array<ApiChangeKind, kKindCount> rows{};
    for (size_t i = 0; i < kKindCount; ++i) rows[i] = kKindRows[i].row;
    return rows;
}();

const ApiChangeKind& row_of(Kind kind) { return kKinds[static_cast<size_t>(kind)]; }

// ---- Reading a class file's parts

const char* text_of(const ClassModel* model, const char* value) { return shown_text(model, value); }

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

const AttributeRecord* find_attribute(const ClassModel* model, const AttributeRecord* attributes, uint32_t count,
                                      const char* name) {
    for (uint32_t i = 0; i < count; ++i)
        if (attributes[i].name != nullptr && same(text_of(model, attributes[i].name), name)) return attributes + i;
    return nullptr;
}
const AttributeRecord* class_attribute(const ClassModel* model, const char* name) {
    return find_attribute(model, model->attributes, model->attribute_count, name);
}

// The name a Class entry names ("" for an entry of another kind).
const char* class_at(const ClassModel* model, uint32_t index) {
    const PoolEntry& e = pool_entry_at(model, index);
    return e.tag == PoolTag::Class ? text_of(model, e.value) : "";
}

// The text of a Signature attribute among these, or nullptr.
const char* signature_text(const ClassModel* model, const AttributeRecord* attributes, uint32_t count) {
    const AttributeRecord* a = find_attribute(model, attributes, count, "Signature");
    SignatureAttribute signature;
    if (a == nullptr || !read_signature_attribute(model, a, signature)) return nullptr;
    return signature.text;
}
bool same_signature(const char* a, const char* b) { return (a == nullptr || b == nullptr) ? a == b : same(a, b); }

// Deprecated: the attribute, or @java.lang.Deprecated among the visible
// annotations.
bool deprecated(const ClassModel* model, const AttributeRecord* attributes, uint32_t count) {
    if (find_attribute(model, attributes, count, "Deprecated") != nullptr) return true;
    const AttributeRecord* a = find_attribute(model, attributes, count, "RuntimeVisibleAnnotations");
    AnnotationCursor items;
    if (a == nullptr || !open_annotations(a, AnnotationLayout::Annotations, items)) return false;
    AnnotationItem item;
    while (next_annotation_item(items, item)) {
        if (item.kind != AnnotationItemKind::Annotation || item.depth != 0) continue;
        const PoolEntry& type = pool_entry_at(model, item.pool);
        if (type.tag == PoolTag::Utf8 && same(text_of(model, type.value), "Ljava/lang/Deprecated;")) return true;
        skip_annotation_value(items, item);
    }
    return false;
}

// Access as a rank: public 0, protected 1, package 2, private 3, the order
// of Visibility.
unsigned access_rank(uint16_t flags) {
    if (flags & ACC_PUBLIC) return 0;
    if (flags & ACC_PROTECTED) return 1;
    if (flags & ACC_PRIVATE) return 3;
    return 2;
}
bool within(unsigned rank, const ApiOptions& options) { return rank <= static_cast<unsigned>(options.visibility); }

// The InnerClasses row that names `name` as its inner class.
bool inner_row_of(const ClassModel* model, const Rows<InnerClassRow>& rows, const char* name, InnerClassRow& found) {
    for (InnerClassRow row : rows)
        if (same(class_at(model, row.inner_class), name)) {
            found = row;
            return true;
        }
    return false;
}

// Where a class stands among the classes it is nested in: its own access
// (the InnerClasses flags of a nested class), whether that and every
// enclosing InnerClasses entry is in the API, and the top-level class it is
// nested in ("" for a top-level class).
struct Nesting {
    unsigned rank = 0;
    bool in_api = true;
    const char* top_level = "";
};

Nesting nesting_of(const ClassModel& model, const ApiOptions& options) {
    Nesting nesting;
    nesting.rank = (model.access_flags & ACC_PUBLIC) ? 0 : 2;
    const AttributeRecord* a = class_attribute(&model, "InnerClasses");
    Rows<InnerClassRow> rows;
    InnerClassRow row;
    const char* name = text_of(&model, model.this_class_name);
    if (a == nullptr || !read_table(a, rows) || !inner_row_of(&model, rows, name, row)) {
        nesting.in_api = within(nesting.rank, options);
        return nesting;
    }
    nesting.rank = access_rank(row.flags);
    // Each enclosing class's entry, out to the top-level class (no entry),
    // bounded for a file whose entries name each other in a ring.
    for (int depth = 0; depth < 256; ++depth) {
        if (row.outer_class == 0 || row.inner_name == 0 || (row.flags & ACC_SYNTHETIC) ||
            !within(access_rank(row.flags), options)) {
            nesting.in_api = false;
            return nesting;
        }
        name = class_at(&model, row.outer_class);
        nesting.top_level = name;
        if (!inner_row_of(&model, rows, name, row)) return nesting;
    }
    nesting.in_api = false;
    return nesting;
}

// ---- Other classes of a build, read by name for the rules that need them

struct Loaded {
    std::string name;
    ClassModel* model;  // nullptr: the build has no such class, or it does not parse
};

struct SideReader {
    explicit SideReader(const ClassSide& s) : side(s) {}
    SideReader(const SideReader&) = delete;
    SideReader& operator=(const SideReader&) = delete;
    ~SideReader() {
        for (Loaded& l : loaded) release_class(l.model);
    }

    const ClassModel* read(std::string_view name) {
        for (const Loaded& l : loaded)
            if (l.name == name) return l.model;
        ClassModel* model = nullptr;
        bytes.clear();
        if (side.find != nullptr && side.find(side.context, name, bytes) && bytes.size() <= INT32_MAX)
            model = parse_class(bytes.data(), static_cast<int32_t>(bytes.size()), PoolKinds::Extended);
        loaded.push_back({std::string(name), model});
        return model;
    }

    const ClassSide& side;
    std::vector<Loaded> loaded;
    std::vector<uint8_t> bytes;
};

// Every class walked over, at most.
constexpr size_t kSupertypeLimit = 1024;

// The direct supertypes of a class: its superclass, then its interfaces.
template <typename Visit>
void for_each_direct_supertype(const ClassModel* model, Visit visit) {
    if (model->super_class_name != nullptr) visit(text_of(model, model->super_class_name));
    for (uint32_t i = 0; i < model->interface_count; ++i) visit(class_at(model, u2_at(model->interfaces + 2 * i)));
}

// All supertypes of `start` (not itself), each once, breadth first: the ones
// the build cannot read are listed and not walked through.
void all_supertypes(const ClassModel* start, SideReader& side, std::vector<std::string>& names) {
    names.clear();
    auto note = [&](const char* name) {
        if (*name == 0 || names.size() >= kSupertypeLimit) return;
        for (const std::string& n : names)
            if (n == name) return;
        names.emplace_back(name);
    };
    for_each_direct_supertype(start, note);
    for (size_t k = 0; k < names.size(); ++k) {
        const ClassModel* model = side.read(names[k]);
        if (model != nullptr) for_each_direct_supertype(model, note);
    }
}

// The platform's throwables that a library's build does not hold, with their
// superclasses: where a thrown type's superclass chain leaves the build, it
// goes on here.
constexpr const char* kPlatformThrowables[][2] = {
    {"java/lang/Exception", "java/lang/Throwable"},
    {"java/lang/Error", "java/lang/Throwable"},
    {"java/lang/RuntimeException", "java/lang/Exception"},
    {"java/lang/ReflectiveOperationException", "java/lang/Exception"},
    {"java/lang/ClassNotFoundException", "java/lang/ReflectiveOperationException"},
    {"java/lang/InterruptedException", "java/lang/Exception"},
    {"java/lang/CloneNotSupportedException", "java/lang/Exception"},
    {"java/io/IOException", "java/lang/Exception"},
    {"java/io/FileNotFoundException", "java/io/IOException"},
    {"java/io/UncheckedIOException", "java/lang/RuntimeException"},
    {"java/util/concurrent/ExecutionException", "java/lang/Exception"},
    {"java/util/concurrent/TimeoutException", "java/lang/Exception"},
    {"java/lang/ArithmeticException", "java/lang/RuntimeException"},
    {"java/lang/ArrayStoreException", "java/lang/RuntimeException"},
    {"java/lang/ClassCastException", "java/lang/RuntimeException"},
    {"java/lang/IllegalArgumentException", "java/lang/RuntimeException"},
    {"java/lang/NumberFormatException", "java/lang/IllegalArgumentException"},
    {"java/lang/IllegalStateException", "java/lang/RuntimeException"},
    {"java/lang/IndexOutOfBoundsException", "java/lang/RuntimeException"},
    {"java/lang/ArrayIndexOutOfBoundsException", "java/lang/IndexOutOfBoundsException"},
    {"java/lang/StringIndexOutOfBoundsException", "java/lang/IndexOutOfBoundsException"},
    {"java/lang/NegativeArraySizeException", "java/lang/RuntimeException"},
    {"java/lang/NullPointerException", "java/lang/RuntimeException"},
    {"java/lang/SecurityException", "java/lang/RuntimeException"},
    {"java/lang/UnsupportedOperationException", "java/lang/RuntimeException"},
    {"java/util/ConcurrentModificationException", "java/lang/RuntimeException"},
    {"java/util/NoSuchElementException", "java/lang/RuntimeException"},
    {"java/time/DateTimeException", "java/lang/RuntimeException"},
    {"java/lang/AssertionError", "java/lang/Error"},
    {"java/lang/LinkageError", "java/lang/Error"},
    {"java/lang/VirtualMachineError", "java/lang/Error"},
    {"java/lang/OutOfMemoryError", "java/lang/VirtualMachineError"},
    {"java/lang/StackOverflowError", "java/lang/VirtualMachineError"},
};

// The superclass of `name`: from the build, else from the platform's
// throwables; nullptr when neither knows it.
const char* superclass_of(SideReader& side, const std::string& name) {
    if (const ClassModel* model = side.read(name))
        return model->super_class_name != nullptr ? text_of(model, model->super_class_name) : nullptr;
    for (const auto& row : kPlatformThrowables)
        if (name == row[0]) return row[1];
    return nullptr;
}

// The superclass chain of `name` reaches `ancestor` (or is it).
bool extends_class(SideReader& side, const char* name, const char* ancestor) {
    std::string at = name;
    for (size_t depth = 0; depth < kSupertypeLimit; ++depth) {
        if (at == ancestor) return true;
        const char* next = superclass_of(side, at);
        if (next == nullptr) return false;
        at = next;
    }
    return false;
}

// A thrown type that a caller need not catch: its superclass chain reaches
// RuntimeException or Error. A chain that cannot be followed to one of them
// counts as checked, the worst case.
bool unchecked(SideReader& side, const char* name) {
    return extends_class(side, name, "java/lang/RuntimeException") || extends_class(side, name, "java/lang/Error");
}

// A class's generic declaration: its type parameters, and each supertype by
// its erased name with its type arguments, from the Signature, or from the
// names the file gives when it has none that reads.
struct GenericView {
    std::string type_parameters;
    std::vector<std::pair<std::string, std::string>> supertypes;  // erased name, "Lp/S<...>;"
};

void generic_view(const ClassModel* model, GenericView& view) {
    const char* text = signature_text(model, model->attributes, model->attribute_count);
    SignatureParts parts;
    if (text != nullptr && open_signature(text, SignatureForm::Class, parts)) {
        SignaturePiece piece;
        while (next_signature_part(parts, piece)) {
            std::string_view part(piece.from, static_cast<size_t>(piece.to - piece.from));
            if (piece.role == SignatureRole::TypeParameters) {
                view.type_parameters = part;
                continue;
            }
            size_t end = part.find_first_of("<;");
            view.supertypes.emplace_back(part.substr(1, end == std::string_view::npos ? part.size() : end - 1), part);
        }
        return;
    }
    for_each_direct_supertype(
        model, [&](const char* name) { view.supertypes.emplace_back(name, std::string("L") + name + ";"); });
}

// The type parameters differ, or a supertype both declare takes other type
// arguments (a supertype gained or lost is a supertype-* change of its own).
bool class_generics_differ(const ClassModel* o, const ClassModel* n) {
    if (same_signature(signature_text(o, o->attributes, o->attribute_count),
                       signature_text(n, n->attributes, n->attribute_count)))
        return false;
    GenericView a, b;
    generic_view(o, a);
    generic_view(n, b);
    if (a.type_parameters != b.type_parameters) return true;
    for (const auto& [name, generic] : a.supertypes)
        for (const auto& [other_name, other_generic] : b.supertypes)
            if (name == other_name && generic != other_generic) return true;
    return false;
}

// The signature among a record component's attributes, or nullptr.
const char* component_signature(const ClassModel* model, const RecordComponentRow& row) {
    for (NestedAttribute nested : row.attributes) {
        AttributeRecord record = nested_record(model, nested);
        if (const char* s = signature_text(model, &record, 1)) return s;
    }
    return nullptr;
}

bool same_component(const ClassModel* o, const RecordComponentRow& x, const ClassModel* n,
                    const RecordComponentRow& y) {
    return same(text_of(o, pool_entry_at(o, x.name).value), text_of(n, pool_entry_at(n, y.name).value)) &&
           same(text_of(o, pool_entry_at(o, x.descriptor).value), text_of(n, pool_entry_at(n, y.descriptor).value)) &&
           same_signature(component_signature(o, x), component_signature(n, y));
}

enum class RecordChange : uint8_t { None, Reordered, Changed };

// How the Record attributes differ: not at all; the same components
// (names, descriptors and signatures) in another order; or otherwise (one
// that does not read differs from any).
RecordChange record_components_change(const ClassModel* o, const ClassModel* n) {
    const AttributeRecord* old_record = class_attribute(o, "Record");
    const AttributeRecord* new_record = class_attribute(n, "Record");
    if (old_record == nullptr && new_record == nullptr) return RecordChange::None;
    Rows<RecordComponentRow> a, b;
    if (old_record == nullptr || new_record == nullptr || !read_record(old_record, a) || !read_record(new_record, b) ||
        a.count != b.count)
        return RecordChange::Changed;
    bool in_order = true;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) in_order = in_order && same_component(o, *i, n, *j);
    if (in_order) return RecordChange::None;
    // Each old component somewhere in the new list (the names are distinct
    // in a record, so the same count makes it a permutation).
    for (RecordComponentRow x : a) {
        bool found = false;
        for (RecordComponentRow y : b) found = found || same_component(o, x, n, y);
        if (!found) return RecordChange::Changed;
    }
    return RecordChange::Reordered;
}

// An annotation interface's retention, from its @Retention among the
// visible annotations; CLASS when it has none.
enum class Retention : uint8_t { Source, Class, Runtime };

Retention retention_of(const ClassModel* model) {
    const AttributeRecord* a = class_attribute(model, "RuntimeVisibleAnnotations");
    AnnotationCursor items;
    if (a == nullptr || !open_annotations(a, AnnotationLayout::Annotations, items)) return Retention::Class;
    AnnotationItem item;
    bool in_retention = false;
    auto utf8_is = [&](uint32_t index, const char* text) {
        const PoolEntry& e = pool_entry_at(model, index);
        return e.tag == PoolTag::Utf8 && same(text_of(model, e.value), text);
    };
    while (next_annotation_item(items, item)) {
        if (item.kind == AnnotationItemKind::Annotation && item.depth == 0)
            in_retention = utf8_is(item.pool, "Ljava/lang/annotation/Retention;");
        if (!in_retention || item.kind != AnnotationItemKind::Enum ||
            !utf8_is(item.pool, "Ljava/lang/annotation/RetentionPolicy;"))
            continue;
        if (utf8_is(item.enum_constant, "RUNTIME")) return Retention::Runtime;
        if (utf8_is(item.enum_constant, "SOURCE")) return Retention::Source;
        return Retention::Class;
    }
    return Retention::Class;
}

// ---- The members of one class, sorted by name and descriptor

struct Member {
    const char* name;
    const char* descriptor;
    uint16_t flags;
    const FieldRecord* field;    // a field's record, else nullptr
    const MethodRecord* method;  // a method's record, else nullptr
    bool paired = false;
};

const AttributeRecord* member_attributes(const Member& m) {
    return m.field != nullptr ? m.field->attributes : m.method->attributes;
}
uint32_t member_attribute_count(const Member& m) {
    return m.field != nullptr ? m.field->attribute_count : m.method->attribute_count;
}

bool member_before(const Member& a, const Member& b) {
    int c = std::strcmp(a.name, b.name);
    return c != 0 ? c < 0 : std::strcmp(a.descriptor, b.descriptor) < 0;
}
int compare_members(const Member& a, const Member& b) {
    int c = std::strcmp(a.name, b.name);
    return c != 0 ? c : std::strcmp(a.descriptor, b.descriptor);
}

// The first of a class's fields or methods, statics then instances, for
// which `stop` is true, or nullptr.
template <typename Stop>
const FieldRecord* find_field(const ClassModel* model, Stop stop) {
    for (const auto& [list, count] : {std::pair{model->static_fields, model->static_field_count},
                                      std::pair{model->instance_fields, model->instance_field_count}})
        for (uint32_t k = 0; k < count; ++k)
            if (stop(list[k])) return list + k;
    return nullptr;
}
template <typename Stop>
const MethodRecord* find_method(const ClassModel* model, Stop stop) {
    for (const auto& [list, count] : {std::pair{model->static_methods, model->static_method_count},
                                      std::pair{model->instance_methods, model->instance_method_count}})
        for (uint32_t k = 0; k < count; ++k)
            if (stop(*list[k])) return list[k];
    return nullptr;
}

// Synthetic fields, synthetic and bridge methods and the static initializer
// are no API at any level.
void collect_fields(const ClassModel* model, std::vector<Member>& out) {
    out.clear();
    find_field(model, [&](const FieldRecord& f) {
        if (!(f.access_flags & ACC_SYNTHETIC))
            out.push_back({text_of(model, f.name), text_of(model, f.descriptor), f.access_flags, &f, nullptr});
        return false;
    });
    std::sort(out.begin(), out.end(), member_before);
}

void collect_methods(const ClassModel* model, std::vector<Member>& out) {
    out.clear();
    find_method(model, [&](const MethodRecord& m) {
        const char* name = text_of(model, m.name);
        if (!(m.access_flags & (ACC_SYNTHETIC | ACC_BRIDGE)) && !same(name, "<clinit>"))
            out.push_back({name, text_of(model, m.descriptor), m.access_flags, nullptr, &m});
        return false;
    });
    std::sort(out.begin(), out.end(), member_before);
}

bool is_interface(const ClassModel* model) { return (model->access_flags & ACC_INTERFACE) != 0; }
bool is_enum(const ClassModel* model) { return (model->access_flags & ACC_ENUM) != 0; }
bool abstract_or_interface(const ClassModel* model) {
    return (model->access_flags & (ACC_ABSTRACT | ACC_INTERFACE)) != 0;
}

// A method or field declared by `model` itself, by name and descriptor, not synthetic.
const MethodRecord* declared_method(const ClassModel* model, const char* name, const char* descriptor) {
    return find_method(model, [&](const MethodRecord& m) {
        return !(m.access_flags & ACC_SYNTHETIC) && same(text_of(model, m.name), name) &&
               same(text_of(model, m.descriptor), descriptor);
    });
}
const FieldRecord* declared_field(const ClassModel* model, const char* name, const char* descriptor) {
    return find_field(model, [&](const FieldRecord& f) {
        return !(f.access_flags & ACC_SYNTHETIC) && same(text_of(model, f.name), name) &&
               same(text_of(model, f.descriptor), descriptor);
    });
}

// The public methods of java.lang.Object that an interface may declare
// abstract again: every implementor has them already.
constexpr const char* kObjectMethods[][2] = {
    {"equals", "(Ljava/lang/Object;)Z"},
    {"hashCode", "()I"},
    {"toString", "()Ljava/lang/String;"},
};

// The descriptor's parameters, "(...)", equal.
bool same_parameters(const char* a, const char* b) {
    const char* ra = descriptor_result(a);
    const char* rb = descriptor_result(b);
    return ra - a == rb - b && std::strncmp(a, b, static_cast<size_t>(ra - a)) == 0;
}

std::string dotted(std::string_view name) {
    std::string s(name);
    std::replace(s.begin(), s.end(), '/', '.');
    return s;
}

// ---- One call: the two classes, the sides as far as they were read, the
// changes found

struct Comparison {
    Comparison(const ClassModel* o, const ClassModel* n, const ClassSide& os, const ClassSide& ns,
               const ApiOptions& opts, std::vector<Change>& changes)
        : old_class(o), new_class(n), old_side(os), new_side(ns), options(opts), out(changes) {}

    const ClassModel* old_class;
    const ClassModel* new_class;
    SideReader old_side;
    SideReader new_side;
    const ApiOptions& options;
    std::vector<Change>& out;
    // Made when the first text is wanted: a declarations listing that
    // captures what it writes.
    std::unique_ptr<Listing> listing;
    // Scratch kept for the call.
    std::vector<Member> old_members, new_members;
    std::vector<std::string> old_names, new_names;
    std::vector<const char*> old_thrown, new_thrown;
    std::vector<std::string_view> old_params, new_params;

    Listing& lst() {
        if (!listing) {
            ListingOptions chosen;
            chosen.program = ListingProgram::Krelx;
            chosen.view = ListingView::Declarations;
            chosen.visibility = Visibility::Private;
            listing = std::make_unique<Listing>(chosen, OutputTarget::Capture);
        }
        return *listing;
    }
    template <typename Print>
    std::string capture(Print print) {
        Listing& l = lst();
        out_flush(l.out);
        l.out.captured.clear();
        print(l);
        out_flush(l.out);
        return std::move(l.out.captured);
    }
    // A class's own line; a module-info's "module m@1".
    std::string class_text(const ClassModel* model) {
        return capture([&](Listing& l) {
            const AttributeRecord* a = class_attribute(model, "Module");
            ModuleView module;
            if ((model->access_flags & ACC_MODULE) && a != nullptr && read_module(a, module))
                print_module_text(l, model, module);
            else
                print_class_text(l, model);
        });
    }
    std::string member_text(const ClassModel* model, const Member& m) {
        return capture([&](Listing& l) {
            if (m.field != nullptr)
                print_field_text(l, model, *m.field);
            else
                print_method_text(l, model, *m.method);
        });
    }

    const char* class_name() const {
        const ClassModel* model = new_class != nullptr ? new_class : old_class;
        return text_of(model, model->this_class_name);
    }

    void add(Kind kind, std::string member, std::string before, std::string after) {
        const ApiChangeKind& row = row_of(kind);
        Change& c = out.emplace_back();
        c.cls = class_name();
        c.member = std::move(member);
        c.kind = row.name;
        c.binary = row.binary;
        c.source = row.source;
        c.client = row.client;
        c.before = std::move(before);
        c.after = std::move(after);
    }
    void add_class(Kind kind) { add(kind, "", class_text(old_class), class_text(new_class)); }
    void add_member(Kind kind, const Member* o, const Member* n) {
        const Member& m = o != nullptr ? *o : *n;
        std::string key = std::string(m.name) + ':' + m.descriptor;
        add(kind, std::move(key), o != nullptr ? member_text(old_class, *o) : std::string(),
            n != nullptr ? member_text(new_class, *n) : std::string());
    }

    void compare(bool old_in, bool new_in);
    void compare_class();
    void compare_supertypes();
    void compare_permits();
    void compare_fields();
    void compare_field_pair(const Member& o, const Member& n);
    void compare_methods();
    void compare_method_pair(const Member& o, const Member& n);
    void compare_throws(const Member& o, const Member& n);
    void compare_module();
    const AttributeRecord* old_attribute(const Member& o, const char* name) const {
        return find_attribute(old_class, member_attributes(o), member_attribute_count(o), name);
    }
    const AttributeRecord* new_attribute(const Member& n, const char* name) const {
        return find_attribute(new_class, member_attributes(n), member_attribute_count(n), name);
    }
    template <typename Differ>
    void compare_attribute(const Member& o, const Member& n, const char* name, Kind removed, Kind added, Kind changed,
                           Differ differ);
    void compare_signature_and_deprecation(const Member& o, const Member& n, Kind generics_changed);
    template <typename Retyped, typename Removed>
    void report_removals(Retyped retyped, Kind retyped_kind, Kind moved_kind, Removed removed_kind);
    bool inherited_in_new(const Member& m);
    bool declared_in_old_supertypes(const Member& m);
    bool brings_abstract_methods(const char* name);
    bool overloads_for_null(const Member& added);
    void paired_walk(void (Comparison::*pair)(const Member&, const Member&));
};

void Comparison::compare(bool old_in, bool new_in) {
    if (!old_in && !new_in) return;
    if (old_class == nullptr) return add(Kind::ClassAdded, "", "", class_text(new_class));
    if (new_class == nullptr) return add(Kind::ClassRemoved, "", class_text(old_class), "");
    if (!new_in) return add_class(Kind::ClassLessAccessible);
    if (!old_in) return add_class(Kind::ClassMoreAccessible);
    if ((old_class->access_flags & ACC_MODULE) && (new_class->access_flags & ACC_MODULE)) return compare_module();
    compare_class();
    compare_fields();
    compare_methods();
}

void Comparison::compare_class() {
    const ClassModel* o = old_class;
    const ClassModel* n = new_class;
    constexpr uint16_t kKindBits = ACC_INTERFACE | ACC_ANNOTATION | ACC_MODULE;
    if ((o->access_flags & kKindBits) != (n->access_flags & kKindBits)) add_class(Kind::ClassKindChanged);
    unsigned old_rank = nesting_of(*o, options).rank;
    unsigned new_rank = nesting_of(*n, options).rank;
    if (new_rank > old_rank) add_class(Kind::ClassLessAccessible);
    if (new_rank < old_rank) add_class(Kind::ClassMoreAccessible);
    // An enum's finality, abstractness and permits follow from its
    // constants' bodies: no client can extend it either way.
    bool plain_class = !is_interface(o) && !is_interface(n) && !is_enum(o) && !is_enum(n);
    if (plain_class) {
        uint16_t gained = n->access_flags & ~o->access_flags;
        uint16_t lost = o->access_flags & ~n->access_flags;
        if (gained & ACC_ABSTRACT) add_class(Kind::ClassMadeAbstract);
        if (lost & ACC_ABSTRACT) add_class(Kind::ClassNoLongerAbstract);
        if (gained & ACC_FINAL) add_class(Kind::ClassMadeFinal);
        if (lost & ACC_FINAL) add_class(Kind::ClassNoLongerFinal);
    }
    if (!is_enum(o) && !is_enum(n)) compare_permits();
    compare_supertypes();
    if (class_generics_differ(o, n)) add_class(Kind::ClassGenericsChanged);
    RecordChange record = record_components_change(o, n);
    if (record == RecordChange::Changed) add_class(Kind::RecordComponentsChanged);
    if (record == RecordChange::Reordered) add_class(Kind::RecordComponentsReordered);
    // A reader of the annotation at run time (reflection) no longer sees it.
    if ((o->access_flags & ACC_ANNOTATION) && (n->access_flags & ACC_ANNOTATION) &&
        retention_of(o) == Retention::Runtime && retention_of(n) != Retention::Runtime)
        add_class(Kind::AnnotationRetentionShortened);
    bool was = deprecated(o, o->attributes, o->attribute_count);
    bool is = deprecated(n, n->attributes, n->attribute_count);
    if (is && !was) add_class(Kind::Deprecated);
    if (was && !is) add_class(Kind::Undeprecated);
}

// The names a PermittedSubclasses attribute lists; false when there is none.
bool permitted(const ClassModel* model, std::vector<std::string>& names) {
    names.clear();
    const AttributeRecord* a = class_attribute(model, "PermittedSubclasses");
    if (a == nullptr) return false;
    Rows<IndexRow> rows;
    if (read_table(a, rows))
        for (IndexRow row : rows) names.emplace_back(class_at(model, row.index));
    return true;
}

bool holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

void Comparison::compare_permits() {
    bool old_sealed = permitted(old_class, old_names);
    bool new_sealed = permitted(new_class, new_names);
    if (!old_sealed && new_sealed) {
        // A final class had no subclasses to lose.
        if (!(old_class->access_flags & ACC_FINAL))
            add_class(is_interface(new_class) ? Kind::InterfaceMadeSealed : Kind::ClassMadeSealed);
        return;
    }
    if (old_sealed && !new_sealed) {
        if (!(new_class->access_flags & ACC_FINAL)) add_class(Kind::ClassNoLongerSealed);
        return;
    }
    for (const std::string& name : old_names)
        if (!holds(new_names, name)) add(Kind::PermitsNarrowed, "", dotted(name), "");
    for (const std::string& name : new_names)
        if (!holds(old_names, name)) add(Kind::PermitsWidened, "", "", dotted(name));
}

// The supertypes are walked only when the class names other direct ones:
// a change further up is reported on the class that made it.
void Comparison::compare_supertypes() {
    std::vector<std::string>& a = old_names;
    std::vector<std::string>& b = new_names;
    a.clear();
    b.clear();
    for_each_direct_supertype(old_class, [&](const char* name) { a.emplace_back(name); });
    for_each_direct_supertype(new_class, [&](const char* name) { b.emplace_back(name); });
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a == b) return;
    all_supertypes(old_class, old_side, a);
    all_supertypes(new_class, new_side, b);
    for (const std::string& name : a)
        if (!holds(b, name)) add(Kind::SupertypeRemoved, "", dotted(name), "");
    for (const std::string& name : b) {
        if (holds(a, name)) continue;
        bool abstract = abstract_or_interface(new_class) &&
                        class_attribute(new_class, "PermittedSubclasses") == nullptr &&
                        brings_abstract_methods(name.c_str());
        add(abstract ? Kind::AbstractSupertypeAdded : Kind::SupertypeAdded, "", "", dotted(name));
    }
}

// An added supertype declares an abstract method that the new class does
// not declare with a body; one the build cannot read counts as doing so.
bool Comparison::brings_abstract_methods(const char* name) {
    const ClassModel* model = new_side.read(name);
    if (model == nullptr) return true;
    return find_method(model, [&](const MethodRecord& m) {
               if (!(m.access_flags & ACC_ABSTRACT)) return false;
               const MethodRecord* own =
                   declared_method(new_class, text_of(model, m.name), text_of(model, m.descriptor));
               return own == nullptr || (own->access_flags & ACC_ABSTRACT) != 0;
           }) != nullptr;
}

// The two sorted arrays walked side by side: each pair of the same name and
// descriptor handed to `pair`, the others left unpaired.
void Comparison::paired_walk(void (Comparison::*pair)(const Member&, const Member&)) {
    size_t i = 0, j = 0;
    while (i < old_members.size() && j < new_members.size()) {
        int c = compare_members(old_members[i], new_members[j]);
        if (c < 0) {
            ++i;
        } else if (c > 0) {
            ++j;
        } else {
            old_members[i].paired = new_members[j].paired = true;
            (this->*pair)(old_members[i++], new_members[j++]);
        }
    }
}

bool in_api(const Member& m, const ApiOptions& options) { return within(access_rank(m.flags), options); }

// A member removed from the class that the new class still inherits, as
// accessible and as static as it was: found among the new class's
// supertypes. A constructor is never inherited; a static method of an
// interface is not inherited either; an abstract method takes the place of
// a concrete one only in an abstract class.
bool Comparison::inherited_in_new(const Member& m) {
    if (m.method != nullptr && same(m.name, "<init>")) return false;
    all_supertypes(new_class, new_side, new_names);
    unsigned rank = access_rank(m.flags);
    for (const std::string& name : new_names) {
        const ClassModel* model = new_side.read(name);
        if (model == nullptr) continue;
        uint16_t flags;
        if (m.field != nullptr) {
            const FieldRecord* f = declared_field(model, m.name, m.descriptor);
            if (f == nullptr) continue;
            flags = f->access_flags;
        } else {
            const MethodRecord* method = declared_method(model, m.name, m.descriptor);
            if (method == nullptr) continue;
            flags = method->access_flags;
            if (is_interface(model) && (flags & ACC_STATIC)) continue;
            if ((flags & ACC_ABSTRACT) && !(m.flags & ACC_ABSTRACT) && !abstract_or_interface(new_class)) continue;
        }
        if ((flags & ACC_PRIVATE) || access_rank(flags) > rank || ((flags ^ m.flags) & ACC_STATIC)) continue;
        return true;
    }
    return false;
}

// An abstract method added to a class or interface that its implementors
// already had to implement: declared by one of the old class's supertypes,
// or one of java.lang.Object's public methods.
bool Comparison::declared_in_old_supertypes(const Member& m) {
    for (const auto& object_method : kObjectMethods)
        if (same(m.name, object_method[0]) && same(m.descriptor, object_method[1])) return true;
    all_supertypes(old_class, old_side, old_names);
    for (const std::string& name : old_names) {
        const ClassModel* model = old_side.read(name);
        if (model == nullptr) continue;
        const MethodRecord* method = declared_method(model, m.name, m.descriptor);
        if (method != nullptr && !(method->access_flags & (ACC_STATIC | ACC_PRIVATE))) return true;
    }
    return false;
}

// The value a ConstantValue attribute gives, compared across two pools.
bool same_constant(const ClassModel* a, const AttributeRecord* x, const ClassModel* b, const AttributeRecord* y) {
    uint32_t i = 0, j = 0;
    if (!read_single(x, i) || !read_single(y, j)) return read_single(x, i) == read_single(y, j);
    const PoolEntry& e = pool_entry_at(a, i);
    const PoolEntry& f = pool_entry_at(b, j);
    if (e.tag != f.tag) return false;
    switch (e.tag) {
        case PoolTag::Integer:
        case PoolTag::Float: return e.first == f.first;
        case PoolTag::Long:
        case PoolTag::Double: return e.first == f.first && e.second == f.second;
        case PoolTag::String: return same(text_of(a, e.value), text_of(b, f.value));
        default: return true;
    }
}

// A value as a pool entry holds it: the tag, the number's words, a
// String's text.
struct Value {
    uint8_t tag = 0;  // 0: not a constant
    uint32_t first = 0, second = 0;
    const char* text = "";
};

Value pool_value(const ClassModel* model, uint32_t index) {
    const PoolEntry& e = pool_entry_at(model, index);
    switch (e.tag) {
        case PoolTag::Integer:
        case PoolTag::Float: return {e.tag, e.first, 0, ""};
        case PoolTag::Long:
        case PoolTag::Double: return {e.tag, e.first, e.second, ""};
        case PoolTag::String: return {e.tag, 0, 0, text_of(model, e.value)};
        default: return {};
    }
}

// The constant an instruction pushes (iconst, lconst, fconst, dconst,
// bipush, sipush, ldc, ldc_w, ldc2_w); tag 0 for any other.
Value pushed_value(const ClassModel* model, const Instruction& in) {
    uint8_t op = in.opcode;
    if (op >= 0x02 && op <= 0x08) return {PoolTag::Integer, static_cast<uint32_t>(op - 0x03), 0, ""};
    if (op == 0x09 || op == 0x0a) return {PoolTag::Long, static_cast<uint32_t>(op - 0x09), 0, ""};
    constexpr uint32_t kFloats[] = {0, 0x3f800000, 0x40000000};  // 0.0f, 1.0f, 2.0f
    if (op >= 0x0b && op <= 0x0d) return {PoolTag::Float, kFloats[op - 0x0b], 0, ""};
    if (op == 0x0e || op == 0x0f) return {PoolTag::Double, 0, op == 0x0f ? 0x3ff00000u : 0u, ""};  // 0.0, 1.0
    if ((op == 0x10 || op == 0x11) && in.operands_fit)
        return {PoolTag::Integer, static_cast<uint32_t>(in.value), 0, ""};
    if (op >= 0x12 && op <= 0x14 && in.operands_fit) return pool_value(model, in.index);
    return {};
}

bool same_value(const Value& a, const Value& b) {
    return a.tag != 0 && a.tag == b.tag && a.first == b.first && a.second == b.second && same(a.text, b.text);
}

// The static initializer of `model` stores into field `f` (of `model`
// itself) the value that `constant` (a ConstantValue of `old_model`) gives,
// each time it stores into it: the constant's push right before each
// putstatic.
bool initializer_stores(const ClassModel* model, const Member& f, const ClassModel* old_model,
                        const AttributeRecord* constant) {
    uint32_t index = 0;
    if (!read_single(constant, index)) return false;
    const Value wanted = pool_value(old_model, index);
    const MethodRecord* init =
        find_method(model, [&](const MethodRecord& m) { return same(text_of(model, m.name), "<clinit>"); });
    if (wanted.tag == 0 || init == nullptr) return false;
    const AttributeRecord* a = find_attribute(model, init->attributes, init->attribute_count, "Code");
    CodeView view;
    if (a == nullptr || !read_code(a, view) || view.code_length > INT32_MAX) return false;
    const CodeArray code = code_array(view.code, static_cast<int32_t>(view.code_length), model);
    const char* self = text_of(model, model->this_class_name);
    auto utf8 = [&](uint32_t i) { return text_of(model, pool_entry_at(model, i).value); };
    bool stored = false, wide = false;
    Value before;
    for (int32_t offset = 0; offset < code.length;) {
        const Instruction in = next_instruction(code, offset, wide);
        if (in.opcode == 0xb3 && in.has_index) {  // putstatic
            const PoolEntry& ref = pool_entry_at(model, in.index);
            const PoolEntry& owner = pool_entry_at(model, ref.first);
            const PoolEntry& nat = pool_entry_at(model, ref.second);
            if (ref.tag == PoolTag::Fieldref && owner.tag == PoolTag::Class && nat.tag == PoolTag::NameAndType &&
                same(utf8(owner.first), self) && same(utf8(nat.first), f.name) &&
                same(utf8(nat.second), f.descriptor)) {
                if (!same_value(before, wanted)) return false;
                stored = true;
            }
        }
        before = pushed_value(model, in);
        wide = in.wide_after;
        offset = in.next;
    }
    return stored;
}

void Comparison::compare_field_pair(const Member& o, const Member& n) {
    bool old_in = in_api(o, options), new_in = in_api(n, options);
    if (!old_in && !new_in) return;
    unsigned old_rank = access_rank(o.flags), new_rank = access_rank(n.flags);
    if (new_rank > old_rank) add_member(Kind::FieldLessAccessible, &o, &n);
    if (new_rank < old_rank) add_member(Kind::FieldMoreAccessible, &o, &n);
    if (!old_in || !new_in) return;
    uint16_t gained = n.flags & ~o.flags;
    uint16_t lost = o.flags & ~n.flags;
    if (gained & ACC_STATIC) add_member(Kind::FieldMadeStatic, &o, &n);
    if (lost & ACC_STATIC) add_member(Kind::FieldNoLongerStatic, &o, &n);
    if (gained & ACC_FINAL) add_member(Kind::FieldMadeFinal, &o, &n);
    if (lost & ACC_FINAL) add_member(Kind::FieldNoLongerFinal, &o, &n);
    if ((gained | lost) & (ACC_VOLATILE | ACC_TRANSIENT)) add_member(Kind::FieldModifiersChanged, &o, &n);
    const AttributeRecord* old_value = old_attribute(o, "ConstantValue");
    if (old_value != nullptr && new_attribute(n, "ConstantValue") == nullptr) {
        // No longer a constant: a binary that inlined it keeps its value,
        // which is right while the new static initializer stores the same.
        bool kept = (n.flags & ACC_STATIC) && initializer_stores(new_class, n, old_class, old_value);
        add_member(kept ? Kind::ConstantNoLongerConstant : Kind::ConstantRemoved, &o, &n);
    } else {
        compare_attribute(o, n, "ConstantValue", Kind::ConstantRemoved, Kind::ConstantAdded, Kind::ConstantValueChanged,
                          [&](const AttributeRecord* x, const AttributeRecord* y) {
                              return !same_constant(old_class, x, new_class, y);
                          });
    }
    compare_signature_and_deprecation(o, n, Kind::FieldGenericsChanged);
}

// An attribute the member loses, gains, or holds on both sides with
// `differ` telling whether its content changed.
template <typename Differ>
void Comparison::compare_attribute(const Member& o, const Member& n, const char* name, Kind removed, Kind added,
                                   Kind changed, Differ differ) {
    const AttributeRecord* x = old_attribute(o, name);
    const AttributeRecord* y = new_attribute(n, name);
    if (x != nullptr && y == nullptr) add_member(removed, &o, &n);
    if (x == nullptr && y != nullptr) add_member(added, &o, &n);
    if (x != nullptr && y != nullptr && differ(x, y)) add_member(changed, &o, &n);
}

// What fields and methods share: the generic signature and deprecation.
void Comparison::compare_signature_and_deprecation(const Member& o, const Member& n, Kind generics_changed) {
    if (!same_signature(signature_text(old_class, member_attributes(o), member_attribute_count(o)),
                        signature_text(new_class, member_attributes(n), member_attribute_count(n))))
        add_member(generics_changed, &o, &n);
    bool was = deprecated(old_class, member_attributes(o), member_attribute_count(o));
    bool is = deprecated(new_class, member_attributes(n), member_attribute_count(n));
    if (is && !was) add_member(Kind::Deprecated, &o, &n);
    if (was && !is) add_member(Kind::Undeprecated, &o, &n);
}

// The old members left unpaired that were in the API: one the new class has
// under the same name in another form (`retyped` tells) changed its type;
// one still inherited moved; the others are removed.
template <typename Retyped, typename Removed>
void Comparison::report_removals(Retyped retyped, Kind retyped_kind, Kind moved_kind, Removed removed_kind) {
    for (Member& o : old_members) {
        if (o.paired || !in_api(o, options)) continue;
        Member* other = nullptr;
        for (Member& n : new_members)
            if (!n.paired && retyped(o, n)) other = &n;
        if (other != nullptr) {
            other->paired = true;
            add_member(retyped_kind, &o, other);
        } else if (inherited_in_new(o)) {
            add_member(moved_kind, &o, nullptr);
        } else {
            add_member(removed_kind(o), &o, nullptr);
        }
    }
}

void Comparison::compare_fields() {
    collect_fields(old_class, old_members);
    collect_fields(new_class, new_members);
    paired_walk(&Comparison::compare_field_pair);
    // The same name with another type: the field's type changed.
    report_removals(
        [](const Member& o, const Member& n) { return same(n.name, o.name); }, Kind::FieldTypeChanged,
        Kind::FieldMovedToSupertype,
        [](const Member& o) { return (o.flags & ACC_ENUM) ? Kind::EnumConstantRemoved : Kind::FieldRemoved; });
    for (const Member& n : new_members)
        if (!n.paired && in_api(n, options))
            add_member((n.flags & ACC_ENUM) ? Kind::EnumConstantAdded : Kind::FieldAdded, nullptr, &n);
}

// The class names an Exceptions attribute lists.
void thrown_types(const ClassModel* model, const MethodRecord& m, std::vector<const char*>& names) {
    names.clear();
    const AttributeRecord* a = find_attribute(model, m.attributes, m.attribute_count, "Exceptions");
    Rows<IndexRow> rows;
    if (a == nullptr || !read_table(a, rows)) return;
    for (IndexRow row : rows) names.push_back(class_at(model, row.index));
}

bool lists(const std::vector<const char*>& names, const char* name) {
    for (const char* n : names)
        if (same(n, name)) return true;
    return false;
}

// Throws: a checked type added that no type thrown before covers breaks the
// callers' compile (they must catch or declare it); one removed that no type
// still thrown covers breaks a caller's catch of it ("never thrown") and an
// override that declares it. Unchecked ones change nothing.
void Comparison::compare_throws(const Member& o, const Member& n) {
    thrown_types(old_class, *o.method, old_thrown);
    thrown_types(new_class, *n.method, new_thrown);
    bool added = false, removed = false, changed = false;
    auto covered = [](SideReader& side, const char* name, const std::vector<const char*>& by) {
        for (const char* other : by)
            if (extends_class(side, name, other)) return true;
        return false;
    };
    for (const char* name : new_thrown) {
        if (lists(old_thrown, name)) continue;
        changed = true;
        if (!unchecked(new_side, name) && !covered(new_side, name, old_thrown)) added = true;
    }
    for (const char* name : old_thrown) {
        if (lists(new_thrown, name)) continue;
        changed = true;
        if (!unchecked(old_side, name) && !covered(old_side, name, new_thrown)) removed = true;
    }
    if (added) add_member(Kind::MethodThrowsAdded, &o, &n);
    if (removed) add_member(Kind::MethodThrowsRemoved, &o, &n);
    if (changed && !added && !removed) add_member(Kind::MethodThrowsChanged, &o, &n);
}

// The text of an annotation element's default value.
std::string default_text(Comparison& c, const ClassModel* model, const AttributeRecord* a) {
    return c.capture([&](Listing& l) { print_default_value(l, model, a); });
}

void Comparison::compare_method_pair(const Member& o, const Member& n) {
    bool old_in = in_api(o, options), new_in = in_api(n, options);
    if (!old_in && !new_in) return;
    bool constructor = same(o.name, "<init>");
    unsigned old_rank = access_rank(o.flags), new_rank = access_rank(n.flags);
    if (new_rank > old_rank) add_member(Kind::MethodLessAccessible, &o, &n);
    if (new_rank < old_rank) {
        // A subclass that overrides it with the old access no longer
        // compiles: not for what no subclass can override.
        bool overridable = !constructor && !(n.flags & (ACC_STATIC | ACC_FINAL)) && old_rank < 3 &&
                           !(new_class->access_flags & ACC_FINAL);
        add_member(overridable ? Kind::OverridableMethodMoreAccessible : Kind::MethodMoreAccessible, &o, &n);
    }
    if (!old_in || !new_in) return;
    uint16_t gained = n.flags & ~o.flags;
    uint16_t lost = o.flags & ~n.flags;
    bool interface = is_interface(new_class);
    if (gained & ACC_STATIC) add_member(Kind::MethodMadeStatic, &o, &n);
    if (lost & ACC_STATIC) add_member(Kind::MethodNoLongerStatic, &o, &n);
    if (!((gained | lost) & ACC_STATIC) && !(n.flags & ACC_STATIC)) {
        if (interface && is_interface(old_class)) {
            if (lost & ACC_ABSTRACT) add_member(Kind::MethodDefaultAdded, &o, &n);
            if (gained & ACC_ABSTRACT) add_member(Kind::MethodDefaultRemoved, &o, &n);
        } else {
            if (gained & ACC_ABSTRACT) add_member(Kind::MethodMadeAbstract, &o, &n);
            if (lost & ACC_ABSTRACT) add_member(Kind::MethodNoLongerAbstract, &o, &n);
        }
    }
    // A final class's methods cannot be overridden whether final or not.
    if (!(new_class->access_flags & ACC_FINAL) && !(old_class->access_flags & ACC_FINAL)) {
        if (gained & ACC_FINAL) add_member(Kind::MethodMadeFinal, &o, &n);
        if (lost & ACC_FINAL) add_member(Kind::MethodNoLongerFinal, &o, &n);
    }
    // The varargs bit means varargs from version 49 on.
    bool old_varargs = old_class->major_version >= 49 && (o.flags & ACC_VARARGS);
    bool new_varargs = new_class->major_version >= 49 && (n.flags & ACC_VARARGS);
    if (old_varargs && !new_varargs) add_member(Kind::MethodVarargsRemoved, &o, &n);
    if (!old_varargs && new_varargs) add_member(Kind::MethodVarargsAdded, &o, &n);
    if ((gained | lost) & (ACC_SYNCHRONIZED | ACC_NATIVE)) add_member(Kind::MethodModifiersChanged, &o, &n);
    compare_signature_and_deprecation(o, n, Kind::MethodGenericsChanged);
    compare_throws(o, n);
    if (new_class->access_flags & ACC_ANNOTATION)
        compare_attribute(o, n, "AnnotationDefault", Kind::AnnotationDefaultRemoved, Kind::AnnotationDefaultAdded,
                          Kind::AnnotationDefaultChanged, [&](const AttributeRecord* x, const AttributeRecord* y) {
                              return default_text(*this, old_class, x) != default_text(*this, new_class, y);
                          });
}

// The parameter types of a method descriptor, each as its descriptor text.
void parameter_types(const char* descriptor, std::vector<std::string_view>& out) {
    out.clear();
    if (*descriptor != '(') return;
    const char* p = descriptor + 1;
    while (*p != 0 && *p != ')') {
        const char* start = p;
        while (*p == '[') ++p;
        if (*p == 'L') {
            while (*p != 0 && *p != ';') ++p;
            if (*p == 0) return;
        } else if (*p == 0) {
            return;
        }
        ++p;
        out.emplace_back(start, static_cast<size_t>(p - start));
    }
}

bool reference_type(std::string_view type) { return type[0] == 'L' || type[0] == '['; }

// A method added beside one of the same name that both builds have, with
// as many parameters, each the same type or a reference type in both, one
// at least another reference type: a call whose argument there is null
// (or of a type both accept) may now be ambiguous, or pick the new one
// when recompiled.
bool Comparison::overloads_for_null(const Member& added) {
    parameter_types(added.descriptor, old_params);
    for (const Member& existing : new_members) {
        if (!existing.paired || !same(existing.name, added.name) || !in_api(existing, options)) continue;
        parameter_types(existing.descriptor, new_params);
        if (new_params.size() != old_params.size()) continue;
        bool overlapping = true, differs = false;
        for (size_t k = 0; k < old_params.size() && overlapping; ++k) {
            if (old_params[k] == new_params[k]) continue;
            overlapping = reference_type(old_params[k]) && reference_type(new_params[k]);
            differs = true;
        }
        if (overlapping && differs) return true;
    }
    return false;
}

void Comparison::compare_methods() {
    collect_methods(old_class, old_members);
    collect_methods(new_class, new_members);
    paired_walk(&Comparison::compare_method_pair);
    // The same name and parameters with another result.
    report_removals([](const Member& o,
                       const Member& n) { return same(n.name, o.name) && same_parameters(n.descriptor, o.descriptor); },
                    Kind::MethodResultChanged, Kind::MethodMovedToSupertype,
                    [](const Member&) { return Kind::MethodRemoved; });
    // The implementors of a sealed class or interface are the ones it
    // permits, which are in its own build: no client implements it.
    bool sealed = class_attribute(new_class, "PermittedSubclasses") != nullptr;
    for (const Member& n : new_members) {
        if (n.paired || !in_api(n, options)) continue;
        Kind kind = Kind::MethodAdded;
        bool abstract = (n.flags & ACC_ABSTRACT) != 0;
        if (new_class->access_flags & ACC_ANNOTATION) {
            bool has_default =
                find_attribute(new_class, n.method->attributes, n.method->attribute_count, "AnnotationDefault");
            kind = has_default ? Kind::AnnotationElementAdded : Kind::AnnotationRequiredElementAdded;
        } else if (abstract && !sealed && !declared_in_old_supertypes(n)) {
            kind = is_interface(new_class) ? Kind::InterfaceMethodAdded : Kind::AbstractMethodAdded;
        } else if (is_interface(new_class) && !abstract && !(n.flags & (ACC_STATIC | ACC_PRIVATE))) {
            kind = sealed ? Kind::SealedDefaultMethodAdded : Kind::DefaultMethodAdded;
        } else if (overloads_for_null(n)) {
            kind = Kind::OverloadAdded;
        }
        add_member(kind, nullptr, &n);
    }
}

// ---- module-info: the directives paired by what they name

const char* named(const ClassModel* model, uint32_t index) { return text_of(model, pool_entry_at(model, index).value); }

template <typename Row, typename Name>
bool find_row(Rows<Row> rows, const ClassModel* model, const char* name, Name name_of, Row& found) {
    for (Row row : rows)
        if (same(name_of(model, row), name)) {
            found = row;
            return true;
        }
    return false;
}

// Each index of `a` (in model x) that `b` (in model y) does not hold.
template <typename Visit>
void missing_indexes(const ClassModel* x, Rows<IndexRow> a, const ClassModel* y, Rows<IndexRow> b, Visit visit) {
    for (IndexRow i : a) {
        bool found = false;
        for (IndexRow j : b) found = found || same(named(x, i.index), named(y, j.index));
        if (!found) visit(i);
    }
}

void Comparison::compare_module() {
    const ClassModel* o = old_class;
    const ClassModel* n = new_class;
    const AttributeRecord* a = class_attribute(o, "Module");
    const AttributeRecord* b = class_attribute(n, "Module");
    ModuleView x, y;
    if (a == nullptr || b == nullptr || !read_module(a, x) || !read_module(b, y)) return;
    auto module_text = [&](const ClassModel* model, const ModuleView& view) {
        return capture([&](Listing& l) { print_module_text(l, model, view); });
    };
    bool renamed = !same(named(o, x.name), named(n, y.name));
    bool versioned =
        (x.version == 0) != (y.version == 0) || (x.version != 0 && !same(named(o, x.version), named(n, y.version)));
    if (renamed) add(Kind::ModuleRenamed, "", module_text(o, x), module_text(n, y));
    if (!renamed && versioned) add(Kind::ModuleVersionChanged, "", module_text(o, x), module_text(n, y));
    if ((y.flags & ~x.flags) & ACC_OPEN) add(Kind::ModuleMadeOpen, "", module_text(o, x), module_text(n, y));
    if ((x.flags & ~y.flags) & ACC_OPEN) add(Kind::ModuleNoLongerOpen, "", module_text(o, x), module_text(n, y));

    auto requires_text = [&](const ClassModel* model, const RequiresRow& row) {
        return capture([&](Listing& l) { print_requires_text(l, model, row); });
    };
    auto requires_name = [](const ClassModel* model, const RequiresRow& row) { return named(model, row.module); };
    for (RequiresRow r : x.required) {
        RequiresRow s;
        if (!find_row(y.required, n, requires_name(o, r), requires_name, s)) {
            add((r.flags & ACC_TRANSITIVE) ? Kind::RequiresTransitiveRemoved : Kind::RequiresRemoved, "",
                requires_text(o, r), "");
        } else if ((r.flags & ACC_TRANSITIVE) && !(s.flags & ACC_TRANSITIVE)) {
            add(Kind::RequiresTransitiveRemoved, "", requires_text(o, r), requires_text(n, s));
        } else if (r.flags != s.flags) {
            add(Kind::RequiresChanged, "", requires_text(o, r), requires_text(n, s));
        }
    }
    for (RequiresRow s : y.required) {
        RequiresRow r;
        if (!find_row(x.required, o, requires_name(n, s), requires_name, r))
            add(Kind::RequiresAdded, "", "", requires_text(n, s));
    }

    struct Section {
        ModuleSection section;
        Rows<ExportsRow> old_rows, new_rows;
        Kind added, removed, widened, narrowed;
    };
    const Section sections[] = {
        {ModuleSection::Exports, x.exports, y.exports, Kind::ExportsAdded, Kind::ExportsRemoved, Kind::ExportsWidened,
         Kind::ExportsNarrowed},
        {ModuleSection::Opens, x.opens, y.opens, Kind::OpensAdded, Kind::OpensRemoved, Kind::OpensWidened,
         Kind::OpensNarrowed},
    };
    auto package_name = [](const ClassModel* model, const ExportsRow& row) { return named(model, row.package); };
    for (const Section& section : sections) {
        auto text = [&](const ClassModel* model, const ExportsRow& row) {
            return capture([&](Listing& l) { print_exports_text(l, model, row, section.section); });
        };
        for (ExportsRow r : section.old_rows) {
            ExportsRow s;
            if (!find_row(section.new_rows, n, package_name(o, r), package_name, s)) {
                add(section.removed, "", text(o, r), "");
                continue;
            }
            // No targets: to every module.
            bool narrowed = r.targets.count == 0 && s.targets.count != 0;
            bool widened = r.targets.count != 0 && s.targets.count == 0;
            if (r.targets.count != 0 && s.targets.count != 0) {
                missing_indexes(o, r.targets, n, s.targets, [&](const IndexRow&) { narrowed = true; });
                missing_indexes(n, s.targets, o, r.targets, [&](const IndexRow&) { widened = true; });
            }
            if (narrowed) add(section.narrowed, "", text(o, r), text(n, s));
            if (widened) add(section.widened, "", text(o, r), text(n, s));
        }
        for (ExportsRow s : section.new_rows) {
            ExportsRow r;
            if (!find_row(section.old_rows, o, package_name(n, s), package_name, r))
                add(section.added, "", "", text(n, s));
        }
    }

    auto uses_text = [&](const ClassModel* model, const IndexRow& row) {
        return capture([&](Listing& l) { print_uses_text(l, model, row); });
    };
    missing_indexes(o, x.uses, n, y.uses, [&](const IndexRow& r) { add(Kind::UsesRemoved, "", uses_text(o, r), ""); });
    missing_indexes(n, y.uses, o, x.uses, [&](const IndexRow& r) { add(Kind::UsesAdded, "", "", uses_text(n, r)); });

    auto provides_text = [&](const ClassModel* model, const ProvidesRow& row) {
        return capture([&](Listing& l) { print_provides_text(l, model, row); });
    };
    auto service_name = [](const ClassModel* model, const ProvidesRow& row) { return named(model, row.service); };
    for (ProvidesRow r : x.provides) {
        ProvidesRow s;
        if (!find_row(y.provides, n, service_name(o, r), service_name, s)) {
            add(Kind::ProvidesRemoved, "", provides_text(o, r), "");
            continue;
        }
        bool removed = false, added = false;
        missing_indexes(o, r.implementations, n, s.implementations, [&](const IndexRow&) { removed = true; });
        missing_indexes(n, s.implementations, o, r.implementations, [&](const IndexRow&) { added = true; });
        if (removed) add(Kind::ProvidesRemoved, "", provides_text(o, r), provides_text(n, s));
        if (added) add(Kind::ProvidesAdded, "", provides_text(o, r), provides_text(n, s));
    }
    for (ProvidesRow s : y.provides) {
        ProvidesRow r;
        if (!find_row(x.provides, o, service_name(n, s), service_name, r))
            add(Kind::ProvidesAdded, "", "", provides_text(n, s));
    }
}

}  // namespace

std::span<const ApiChangeKind> api_change_kinds() { return kKinds; }

bool class_in_api(const ClassModel& model, const ApiOptions& options) {
    if (model.access_flags & ACC_MODULE) return true;
    if (model.access_flags & ACC_SYNTHETIC) return false;
    return nesting_of(model, options).in_api;
}

namespace {

// A nested class's top-level class, read through its build: accessible at
// this level (assumed when the build does not hold it).
bool top_level_accessible(const ClassModel* model, SideReader& side, const ApiOptions& options) {
    if (model == nullptr || (model->access_flags & ACC_MODULE)) return true;
    const char* top = nesting_of(*model, options).top_level;
    if (*top == 0) return true;
    const ClassModel* outer = side.read(top);
    return outer == nullptr || within((outer->access_flags & ACC_PUBLIC) ? 0 : 2, options);
}

}  // namespace

void compare_class_api(const ClassModel* old_class, const ClassModel* new_class, const ClassSide& old_side,
                       const ClassSide& new_side, const ApiOptions& options, std::vector<Change>& out) {
    if (old_class == nullptr && new_class == nullptr) return;
    bool old_in = old_class != nullptr && class_in_api(*old_class, options);
    bool new_in = new_class != nullptr && class_in_api(*new_class, options);
    if (!old_in && !new_in) return;
    Comparison comparison(old_class, new_class, old_side, new_side, options, out);
    size_t start = out.size();
    comparison.compare(old_in, new_in);
    if (out.size() == start) return;
    // Only a class with something to report has its top-level class read.
    bool old_top = old_in && top_level_accessible(old_class, comparison.old_side, options);
    bool new_top = new_in && top_level_accessible(new_class, comparison.new_side, options);
    if (old_top == old_in && new_top == new_in) return;
    out.resize(start);
    comparison.compare(old_top, new_top);
}
