// The annotation view (annotation_layout.h): one reader of the layouts, a
// stream of items with the open annotations and arrays on a stack bounded by
// the nesting limit, run over the whole attribute once to check it and then
// item by item for the records.
#include "listing/attributes/annotation_layout.h"

#include "classfile/reader.h"

namespace {

// The kind picks the branch in element_value. Integer, Long, Float, Double and String share its
// default branch, one u2 index, so a further constant tag of these kinds needs only a row here.
constexpr ValueTag kValueTags[] = {
    {'B', ValueKind::Integer, PoolTag::Integer, "(byte)"},
    {'C', ValueKind::Integer, PoolTag::Integer, nullptr},
    {'D', ValueKind::Double, PoolTag::Double, nullptr},
    {'F', ValueKind::Float, PoolTag::Float, nullptr},
    {'I', ValueKind::Integer, PoolTag::Integer, ""},
    {'J', ValueKind::Long, PoolTag::Long, nullptr},
    {'S', ValueKind::Integer, PoolTag::Integer, "(short)"},
    {'Z', ValueKind::Integer, PoolTag::Integer, nullptr},
    {'s', ValueKind::String, PoolTag::Utf8, nullptr},
    {'e', ValueKind::Enum, 0, nullptr},
    {'c', ValueKind::Class, 0, nullptr},
    {'@', ValueKind::Annotation, 0, nullptr},
    {'[', ValueKind::Array, 0, nullptr},
};

// The layout decides how many bytes type_target consumes. The format stores no length for
// target_info, so a wrong layout in a row would misread the type path and everything after it.
constexpr TargetType kTargetTypes[] = {
    {0x00, TargetLayout::TypeParameter, "class type parameter"},
    {0x01, TargetLayout::TypeParameter, "method type parameter"},
    {0x10, TargetLayout::Supertype, nullptr},
    {0x11, TargetLayout::Bound, "class type parameter"},
    {0x12, TargetLayout::Bound, "method type parameter"},
    {0x13, TargetLayout::Empty, "field"},
    {0x14, TargetLayout::Empty, "return"},
    {0x15, TargetLayout::Empty, "receiver"},
    {0x16, TargetLayout::FormalParameter, "formal parameter"},
    {0x17, TargetLayout::Throws, "throws"},
    {0x40, TargetLayout::LocalVariable, "local variable"},
    {0x41, TargetLayout::LocalVariable, "resource variable"},
    {0x42, TargetLayout::Catch, "catch"},
    {0x43, TargetLayout::Offset, "instanceof"},
    {0x44, TargetLayout::Offset, "new"},
    {0x45, TargetLayout::Offset, "constructor reference"},
    {0x46, TargetLayout::Offset, "method reference"},
    {0x47, TargetLayout::TypeArgument, "cast"},
    {0x48, TargetLayout::TypeArgument, "constructor call"},
    {0x49, TargetLayout::TypeArgument, "method call"},
    {0x4A, TargetLayout::TypeArgument, "constructor reference"},
    {0x4B, TargetLayout::TypeArgument, "method reference"},
};

const TargetType* find_target_type(uint8_t type) {
    for (const TargetType& t : kTargetTypes)
        if (t.type == type) return &t;
    return nullptr;
}

// This comes to 66 entries. The deepest accepted value, at level 64, can open one more annotation
// or array, which makes 65 open at most, so the level check in element_value refuses input before
// push does.
constexpr uint32_t kOpenCapacity = sizeof(AnnotationCursor::open) / sizeof(AnnotationCursor::open[0]);

// Opens an annotation or array around the items that follow.
bool push(AnnotationCursor& c, AnnotationItemKind kind, uint32_t count, uint32_t level) {
    if (c.open_count >= kOpenCapacity) return false;  // not past the nesting limit
    c.open[c.open_count++] = {kind, count, 0, level, false};
    return true;
}

// The head of an annotation (u2 type, u2 count of elements) whose values are
// at `level`; `item` already holds its position and depth.
bool annotation(AnnotationCursor& c, ByteReader& r, AnnotationItem& item, uint32_t level) {
    // The head is read in full before the push, so a truncated one opens nothing.
    item.kind = AnnotationItemKind::Annotation;
    item.pool = r.u2();
    item.count = r.u2();
    return !r.failed && push(c, AnnotationItemKind::Annotation, item.count, level);
}

// One element value at `level`: its whole record, or the head of the
// annotation or array it opens.
bool element_value(AnnotationCursor& c, ByteReader& r, AnnotationItem& item, uint32_t level, uint32_t position) {
    item = AnnotationItem{};
    item.position = position;
    // Taken before anything is pushed, so an annotation or array carries the depth outside itself.
    // Its END gets the same number after the pop, which skip_annotation_value relies on.
    item.depth = c.open_count;
    // Level 64 passes and 65 fails. An array at level 64 is therefore accepted when empty, but its
    // first value would be refused.
    if (level > kValueNestingLimit) return false;
    const ValueTag* t = find_value_tag(r.u1());
    if (t == nullptr || r.failed) return false;
    item.tag = t;
    switch (t->kind) {
        case ValueKind::Annotation: return annotation(c, r, item, level + 1);
        case ValueKind::Array:
            item.kind = AnnotationItemKind::Array;
            item.count = r.u2();
            return !r.failed && push(c, AnnotationItemKind::Array, item.count, level + 1);
        case ValueKind::Enum:
            item.kind = AnnotationItemKind::Enum;
            item.pool = r.u2();
            item.enum_constant = r.u2();
            break;
        case ValueKind::Class:
            item.kind = AnnotationItemKind::Class;
            item.pool = r.u2();
            break;
        default:
            item.kind = AnnotationItemKind::Constant;
            item.pool = r.u2();
            break;
    }
    return !r.failed;
}

// A type annotation's target_info and type path.
bool type_target(ByteReader& r, AnnotationItem& item) {
    item.kind = AnnotationItemKind::TypeAnnotation;
    TypeTarget& t = item.target;
    // An unknown target type has to fail here, because without its layout there is no telling
    // where the type path starts.
    t.type = find_target_type(r.u1());
    if (t.type == nullptr || r.failed) return false;
    switch (t.type->layout) {
        case TargetLayout::TypeParameter:
        case TargetLayout::FormalParameter: t.index = r.u1(); break;
        case TargetLayout::Bound:
            t.index = r.u1();
            t.bound = r.u1();
            break;
        case TargetLayout::Supertype:
        case TargetLayout::Throws:
        case TargetLayout::Catch: t.index = r.u2(); break;
        case TargetLayout::LocalVariable:
            t.ranges.count = r.u2();
            // Each range takes six bytes, so a count of 3 steps over 18. The ranges stay in the
            // attribute's own bytes and are picked apart later by local_variable_range.
            t.ranges.data = r.skip(6 * static_cast<size_t>(t.ranges.count));
            break;
        case TargetLayout::Offset: t.offset = r.u2(); break;
        case TargetLayout::TypeArgument:
            t.offset = r.u2();
            t.type_argument = r.u1();
            break;
        case TargetLayout::Empty: break;
    }
    item.path.length = r.u1();
    item.path.data = r.skip(2 * static_cast<size_t>(item.path.length));
    // Must come before the loop below, which reads the path bytes directly and not through the
    // reader.
    if (r.failed) return false;
    for (uint32_t k = 0; k < item.path.length; ++k)
        if (item.path.data[2 * k] > kTypeArgumentStep) return false;
    return true;
}

// Step::End means the whole attribute is finished, unlike an item of kind End, which closes one
// annotation or array and is yielded as Step::Item.
enum class Step : uint8_t { Item, End, Failed };

Step result(bool ok) { return ok ? Step::Item : Step::Failed; }

// The next item inside the innermost open annotation or array.
Step nested_step(AnnotationCursor& c, ByteReader& r, AnnotationItem& item) {
    // The reference stays good while element_value pushes, since the stack is a fixed array inside
    // the cursor and a push writes the next slot.
    AnnotationCursor::Open& o = c.open[c.open_count - 1];
    if (o.value_due) {
        // Cleared before the value is read: if the value opens an annotation or array, this entry
        // is resumed only after that one closes, and must then go on to its next pair.
        o.value_due = false;
        return result(element_value(c, r, item, o.level, 0));
    }
    if (o.next < o.count) {
        uint32_t position = o.next++;
        if (o.kind == AnnotationItemKind::Array) return result(element_value(c, r, item, o.level, position));
        item = AnnotationItem{};
        item.kind = AnnotationItemKind::Pair;
        item.position = position;
        item.depth = c.open_count;
        item.pool = r.u2();
        o.value_due = true;
        return result(!r.failed);
    }
    // Reached at once when the count is 0, so an empty annotation or array still yields its END.
    item = AnnotationItem{};
    item.kind = AnnotationItemKind::End;
    item.closes = o.kind;
    item.count = o.count;
    // The pop makes the enclosing entry, or the attribute's own level, the source of the next
    // item.
    item.depth = --c.open_count;
    return Step::Item;
}

// The next item of the attribute's own level.
Step top_step(AnnotationCursor& c, ByteReader& r, AnnotationItem& item) {
    item = AnnotationItem{};
    if (c.layout == AnnotationLayout::DefaultValue) {
        if (c.value_done) return Step::End;
        // An array or annotation value is walked by nested_step first; this flag ends the stream
        // once control is back here.
        c.value_done = true;
        return result(element_value(c, r, item, 1, 0));
    }
    if (c.annotation_due) {
        c.annotation_due = false;
        // list_next already moved on when the target was yielded, so one is taken off to give the
        // annotation the same position as its target.
        item.position = c.list_next - 1;
        return result(annotation(c, r, item, 1));
    }
    // With two parameters holding 0 and 1 annotations, the calls yield Parameter 0, Parameter 1,
    // then Annotation 0 and its contents. The empty list leads straight to the next parameter.
    if (c.list_left == 0) {
        if (c.layout != AnnotationLayout::ParameterAnnotations || c.parameter >= c.parameters) return Step::End;
        item.kind = AnnotationItemKind::Parameter;
        item.position = c.parameter++;
        item.count = c.list_left = r.u2();
        c.list_next = 0;
        return result(!r.failed);
    }
    --c.list_left;
    item.position = c.list_next++;
    if (c.layout == AnnotationLayout::TypeAnnotations) {
        c.annotation_due = true;
        return result(type_target(r, item));
    }
    return result(annotation(c, r, item, 1));
}

}  // namespace

const ValueTag* find_value_tag(uint8_t tag) {
    for (const ValueTag& t : kValueTags)
        if (static_cast<uint8_t>(t.tag) == tag) return &t;
    return nullptr;
}

LocalVariableRange local_variable_range(const LocalVariableRanges& ranges, uint32_t k) {
    // Range 2 starts at byte 12. Nothing is checked here, so k must be below the count.
    const uint8_t* p = ranges.data + 6 * static_cast<size_t>(k);
    return {u2_at(p), u2_at(p + 2), u2_at(p + 4)};
}

PathStep type_path_step(const TypePath& path, uint32_t k) {
    return {path.data[2 * static_cast<size_t>(k)], path.data[2 * static_cast<size_t>(k) + 1]};
}

// False means either the end or a failure; c.failed tells them apart. A failure sticks, and later
// calls return false without touching the item.
bool next_annotation_item(AnnotationCursor& c, AnnotationItem& item) {
    if (c.failed) return false;
    ByteReader r(c.data, c.length);
    r.pos = c.pos;
    // Whatever is open is finished before the attribute's own list goes on.
    Step step = c.open_count > 0 ? nested_step(c, r, item) : top_step(c, r, item);
    c.pos = static_cast<uint32_t>(r.pos);
    if (step == Step::Failed || r.failed) c.failed = true;
    return step == Step::Item && !c.failed;
}

bool open_annotations(const AttributeRecord* a, AnnotationLayout layout, AnnotationCursor& items) {
    items = AnnotationCursor{};
    items.data = a->data;
    items.length = a->length;
    items.layout = layout;
    // The head of the attribute's own list, read here so that its counts
    // are known from the start.
    ByteReader r(a->data, a->length);
    // The parameter count is one byte, the other lists have a u2 count, and a default value has
    // none.
    if (layout == AnnotationLayout::ParameterAnnotations)
        items.parameters = r.u1();
    else if (layout != AnnotationLayout::DefaultValue)
        items.list_left = r.u2();
    if (r.failed) return false;
    items.pos = static_cast<uint32_t>(r.pos);
    // The trial walk runs on a copy, stack included, so the caller's cursor stays at the first
    // item.
    AnnotationCursor check = items;
    AnnotationItem item;
    while (next_annotation_item(check, item)) {
    }
    return !check.failed;
}

void skip_annotation_value(AnnotationCursor& items, const AnnotationItem& first) {
    // Other kinds open nothing, so the cursor does not move. After a Pair, its value is still the
    // next item.
    if (first.kind != AnnotationItemKind::Annotation && first.kind != AnnotationItemKind::Array) return;
    AnnotationItem item;
    while (next_annotation_item(items, item))
        if (item.kind == AnnotationItemKind::End && item.depth == first.depth) return;
}
