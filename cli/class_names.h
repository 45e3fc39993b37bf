// Class names as a user gives them on krelx's command line, and the entry
// names of archives, folders and runtime images they pick.
//
// A user's name is dotted or slashed (com.google.common.base.Strings,
// com/google/common/base/Strings; a name with a '/' is taken as slashed
// and keeps its dots), with or without ".class", a nested class with '$'
// (Map$Entry) or, as javap reads it, with a '.' (Map.Entry: tried as
// java/util/Map/Entry first, then java/util/Map$Entry). A module may stand
// before it: java.base/java.lang.String. A pattern has '*' or '?' in it:
// '*' is any run of characters within one part of the name, '?' one
// character, and a part "**" any number of parts: com.x.* picks the
// classes of package com.x (their nested classes too, which are of the same
// package), com.x.** those of its subpackages as well, '*Parser' the
// classes of the unnamed package ending in Parser. No pattern picks a
// module-info or a package-info: they are named as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ClassPattern {
    std::string module;  // the module the class must be in; "" any (or none)
    std::string path;    // slashed, without ".class": "java/util/Map$Entry", or a pattern of such names
    bool glob = false;   // '*' or '?' in `path`
};

// The first pattern of a user's name (class_name_candidates). False when it
// can pick nothing.
bool class_pattern(std::string_view user, ClassPattern& pattern);

// Every reading of a user's name, in the order a lookup tries them (the
// nested readings after the plain one), with `module` (--module, or
// nullptr) for a name that names none. False when the name can pick
// nothing: empty, an empty part between separators.
bool class_name_candidates(std::string_view user, const char* module, std::vector<ClassPattern>& candidates);

// True when `glob` ('*', '?' and "**" parts as above) matches the slashed
// name `path`.
bool glob_matches(std::string_view glob, std::string_view path);

// How a source names its entries.
enum class EntryNaming : unsigned char {
    Archive,  // a jar, a zip or a folder: "com/x/Main.class", and the class roots
              // "META-INF/versions/N/" (N digits) of a multi-release jar,
              // "WEB-INF/classes/" of a .war, "BOOT-INF/classes/" of a Spring Boot jar
    Jmod,     // a .jmod: "classes/com/x/Main.class"
    Image,    // a runtime image: "module/com/x/Main.class", any module (the
              // whole name is tried as well: java.base/java/lang/String)
};

// The class an entry holds, as a slashed name without ".class" (its root
// taken off) and the module of an image's entry; false for an entry that is
// no class file.
bool entry_class_name(std::string_view entry, EntryNaming naming, std::string_view* module, std::string_view* name);

// True when the entry named `entry` holds a class the pattern picks.
bool class_pattern_picks(const ClassPattern& pattern, std::string_view entry, EntryNaming naming);

// True when `text` reads as a class name or a pattern of them: Java
// identifiers (letters, digits not first, '_', '$', '-' as in
// module-info, and any non-ASCII character), '*' and '?' joined by '.' or
// '/', with or without ".class".
bool is_binary_class_name(std::string_view text);
