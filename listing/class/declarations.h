// The declarations view's pieces, one declaration each, as the view writes
// them on their lines without the indent, the annotations above them and
// what closes the line (";", " {"): for whoever shows one declaration alone
// (the API comparison's before and after texts, compare/api.cpp).
#pragma once

#include <cstdint>

#include "classfile/model.h"
#include "listing/attributes/layouts.h"
#include "listing/context.h"

// "public final class p.Box<T> extends p.Base implements p.I permits ...".
void print_class_text(Listing& lst, const ClassModel* model);
// "public static final int LIMIT = 42".
void print_field_text(Listing& lst, const ClassModel* model, const FieldRecord& field);
// "public <E extends java.lang.Exception> void check(java.lang.String...) throws E"; a
// constructor by its class's simple name; an annotation element with its "default".
void print_method_text(Listing& lst, const ClassModel* model, const MethodRecord& method);

// A module-info's own line and its directives: "open module m@1",
// "requires transitive java.xml", "exports p to m", "opens p",
// "uses p.S", "provides p.S with p.I".
enum class ModuleSection : uint8_t { Exports, Opens };
void print_module_text(Listing& lst, const ClassModel* model, const ModuleView& module);
void print_requires_text(Listing& lst, const ClassModel* model, const RequiresRow& row);
void print_exports_text(Listing& lst, const ClassModel* model, const ExportsRow& row, ModuleSection section);
void print_uses_text(Listing& lst, const ClassModel* model, const IndexRow& row);
void print_provides_text(Listing& lst, const ClassModel* model, const ProvidesRow& row);
