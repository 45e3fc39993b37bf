// The annotation view (annotation_layout.h): one reader of the layouts, a
// stream of items with the open annotations and arrays on a stack bounded by
// the nesting limit, run over the whole attribute once to check it and then
// item by item for the records.
#include "listing/attributes/annotation_layout.h"

#include "classfile/reader.h"

namespace {

constexpr ValueTag kValueTags[] = {
    {'B', ValueKind::INTEGER, TAG_INTEGER, "(byte)"},
    {'C', ValueKind::INTEGER, TAG_INTEGER, nullptr},
    {'D', ValueKind::DOUBLE, TAG_DOUBLE, nullptr},
    {'F', ValueKind::FLOAT, TAG_FLOAT, nullptr},
    {'I', ValueKind::INTEGER, TAG_INTEGER, ""},
    {'J', ValueKind::LONG, TAG_LONG, nullptr},
    {'S', ValueKind::INTEGER, TAG_INTEGER, "(short)"},
    {'Z', ValueKind::INTEGER, TAG_INTEGER, nullptr},
    {'s', ValueKind::STRING, TAG_UTF8, nullptr},
    {'e', ValueKind::ENUM, 0, nullptr},
    {'c', ValueKind::CLASS, 0, nullptr},
    {'@', ValueKind::ANNOTATION, 0, nullptr},
    {'[', ValueKind::ARRAY, 0, nullptr},
};

constexpr TargetType kTargetTypes[] = {
    {0x00, TargetLayout::TYPE_PARAMETER, "class type parameter"},
    {0x01, TargetLayout::TYPE_PARAMETER, "method type parameter"},
    {0x10, TargetLayout::SUPERTYPE, nullptr},
    {0x11, TargetLayout::BOUND, "class type parameter"},
    {0x12, TargetLayout::BOUND, "method type parameter"},
    {0x13, TargetLayout::EMPTY, "field"},
    {0x14, TargetLayout::EMPTY, "return"},
    {0x15, TargetLayout::EMPTY, "receiver"},
    {0x16, TargetLayout::FORMAL_PARAMETER, "formal parameter"},
    {0x17, TargetLayout::THROWS, "throws"},
    {0x40, TargetLayout::LOCAL_VARIABLE, "local variable"},
    {0x41, TargetLayout::LOCAL_VARIABLE, "resource variable"},
    {0x42, TargetLayout::CATCH, "catch"},
    {0x43, TargetLayout::OFFSET, "instanceof"},
    {0x44, TargetLayout::OFFSET, "new"},
    {0x45, TargetLayout::OFFSET, "constructor reference"},
    {0x46, TargetLayout::OFFSET, "method reference"},
    {0x47, TargetLayout::TYPE_ARGUMENT, "cast"},
    {0x48, TargetLayout::TYPE_ARGUMENT, "constructor call"},
    {0x49, TargetLayout::TYPE_ARGUMENT, "method call"},
    {0x4A, TargetLayout::TYPE_ARGUMENT, "constructor reference"},
    {0x4B, TargetLayout::TYPE_ARGUMENT, "method reference"},
};

const TargetType* find_target_type(uint8_t type) {
    for (const TargetType& t : kTargetTypes)
        if (t.type == type) return &t;
    return nullptr;
}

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
    item.kind = AnnotationItemKind::ANNOTATION;
    item.pool = r.u2();
    item.count = r.u2();
    return !r.failed && push(c, AnnotationItemKind::ANNOTATION, item.count, level);
}

// One element value at `level`: its whole record, or the head of the
// annotation or array it opens.
bool element_value(AnnotationCursor& c, ByteReader& r, AnnotationItem& item, uint32_t level, uint32_t position) {
    item = AnnotationItem{};
    item.position = position;
    item.depth = c.open_count;
    if (level > kValueNestingLimit) return false;
    const ValueTag* t = find_value_tag(r.u1());
    if (t == nullptr || r.failed) return false;
    item.tag = t;
    switch (t->kind) {
        case ValueKind::ANNOTATION:
            return annotation(c, r, item, level + 1);
        case ValueKind::ARRAY:
            item.kind = AnnotationItemKind::ARRAY;
            item.count = r.u2();
            return !r.failed && push(c, AnnotationItemKind::ARRAY, item.count, level + 1);
        case ValueKind::ENUM:
            item.kind = AnnotationItemKind::ENUM;
            item.pool = r.u2();
            item.enum_constant = r.u2();
            break;
        case ValueKind::CLASS:
            item.kind = AnnotationItemKind::CLASS;
            item.pool = r.u2();
            break;
        default:
            item.kind = AnnotationItemKind::CONSTANT;
            item.pool = r.u2();
            break;
    }
    return !r.failed;
}

// A type annotation's target_info and type path.
bool type_target(ByteReader& r, AnnotationItem& item) {
    item.kind = AnnotationItemKind::TYPE_ANNOTATION;
    TypeTarget& t = item.target;
    t.type = find_target_type(r.u1());
    if (t.type == nullptr || r.failed) return false;
    switch (t.type->layout) {
        case TargetLayout::TYPE_PARAMETER:
        case TargetLayout::FORMAL_PARAMETER:
            t.index = r.u1();
            break;
        case TargetLayout::BOUND:
            t.index = r.u1();
            t.bound = r.u1();
            break;
        case TargetLayout::SUPERTYPE:
        case TargetLayout::THROWS:
        case TargetLayout::CATCH:
            t.index = r.u2();
            break;
        case TargetLayout::LOCAL_VARIABLE:
            t.ranges.count = r.u2();
            t.ranges.data = r.skip(6 * static_cast<size_t>(t.ranges.count));
            break;
        case TargetLayout::OFFSET:
            t.offset = r.u2();
            break;
        case TargetLayout::TYPE_ARGUMENT:
            t.offset = r.u2();
            t.type_argument = r.u1();
            break;
        case TargetLayout::EMPTY:
            break;
    }
    item.path.length = r.u1();
    item.path.data = r.skip(2 * static_cast<size_t>(item.path.length));
    if (r.failed) return false;
    for (uint32_t k = 0; k < item.path.length; ++k)
        if (item.path.data[2 * k] > kTypeArgumentStep) return false;
    return true;
}

enum class Step : uint8_t { ITEM, END, FAILED };

Step result(bool ok) { return ok ? Step::ITEM : Step::FAILED; }

// The next item inside the innermost open annotation or array.
Step nested_step(AnnotationCursor& c, ByteReader& r, AnnotationItem& item) {
    AnnotationCursor::Open& o = c.open[c.open_count - 1];
    if (o.value_due) {
        o.value_due = false;
        return result(element_value(c, r, item, o.level, 0));
    }
    if (o.next < o.count) {
        uint32_t position = o.next++;
        if (o.kind == AnnotationItemKind::ARRAY) return result(element_value(c, r, item, o.level, position));
        item = AnnotationItem{};
        item.kind = AnnotationItemKind::PAIR;
        item.position = position;
        item.depth = c.open_count;
        item.pool = r.u2();
        o.value_due = true;
        return result(!r.failed);
    }
    item = AnnotationItem{};
    item.kind = AnnotationItemKind::END;
    item.closes = o.kind;
    item.count = o.count;
    item.depth = --c.open_count;
    return Step::ITEM;
}

// The next item of the attribute's own level.
Step top_step(AnnotationCursor& c, ByteReader& r, AnnotationItem& item) {
    item = AnnotationItem{};
    if (c.layout == AnnotationLayout::DEFAULT_VALUE) {
        if (c.value_done) return Step::END;
        c.value_done = true;
        return result(element_value(c, r, item, 1, 0));
    }
    if (c.annotation_due) {
        c.annotation_due = false;
        item.position = c.list_next - 1;
        return result(annotation(c, r, item, 1));
    }
    if (c.list_left == 0) {
        if (c.layout != AnnotationLayout::PARAMETER_ANNOTATIONS || c.parameter >= c.parameters) return Step::END;
        item.kind = AnnotationItemKind::PARAMETER;
        item.position = c.parameter++;
        item.count = c.list_left = r.u2();
        c.list_next = 0;
        return result(!r.failed);
    }
    --c.list_left;
    item.position = c.list_next++;
    if (c.layout == AnnotationLayout::TYPE_ANNOTATIONS) {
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
    const uint8_t* p = ranges.data + 6 * static_cast<size_t>(k);
    return {u2_at(p), u2_at(p + 2), u2_at(p + 4)};
}

PathStep type_path_step(const TypePath& path, uint32_t k) {
    return {path.data[2 * static_cast<size_t>(k)], path.data[2 * static_cast<size_t>(k) + 1]};
}

bool next_annotation_item(AnnotationCursor& c, AnnotationItem& item) {
    if (c.failed) return false;
    ByteReader r(c.data, c.length);
    r.pos = c.pos;
    Step step = c.open_count > 0 ? nested_step(c, r, item) : top_step(c, r, item);
    c.pos = static_cast<uint32_t>(r.pos);
    if (step == Step::FAILED || r.failed) c.failed = true;
    return step == Step::ITEM && !c.failed;
}

bool open_annotations(const AttributeRecord* a, AnnotationLayout layout, AnnotationCursor& items) {
    items = AnnotationCursor{};
    items.data = a->data;
    items.length = a->length;
    items.layout = layout;
    // The head of the attribute's own list, read here so that its counts
    // are known from the start.
    ByteReader r(a->data, a->length);
    if (layout == AnnotationLayout::PARAMETER_ANNOTATIONS)
        items.parameters = r.u1();
    else if (layout != AnnotationLayout::DEFAULT_VALUE)
        items.list_left = r.u2();
    if (r.failed) return false;
    items.pos = static_cast<uint32_t>(r.pos);
    AnnotationCursor check = items;
    AnnotationItem item;
    while (next_annotation_item(check, item)) {
    }
    return !check.failed;
}

void skip_annotation_value(AnnotationCursor& items, const AnnotationItem& first) {
    if (first.kind != AnnotationItemKind::ANNOTATION && first.kind != AnnotationItemKind::ARRAY) return;
    AnnotationItem item;
    while (next_annotation_item(items, item))
        if (item.kind == AnnotationItemKind::END && item.depth == first.depth) return;
}
