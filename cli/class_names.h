// Class names as a user gives them on krelx's command line, and the entry
// names of archives, folders and runtime images they pick.
//
// A user's name is dotted or slashed (com.google.common.base.Strings,
// com/google/common/base/Strings; a name with a '/' is taken as slashed
// and keeps its dots), with or without ".class", a nested class
// with '$' (Map$Entry); a trailing '*' picks every class whose binary name
// starts with what comes before it (java.util.* picks java.util.List and
// java.util.concurrent.Future too; java.util.Map* picks Map, Map$Entry and
// MapFormatter alike).
#pragma once

#include <string>
#include <string_view>

struct ClassPattern {
    std::string path;     // slashed, without ".class": "java/util/Map$Entry", or a prefix of such names
    bool prefix = false;  // a trailing '*' was given
};

// The pattern of a user's name. False when it can pick nothing: empty, a
// '*' that is not the last character, an empty part between separators.
bool class_pattern(std::string_view user, ClassPattern& pattern);

// How a source names its entries.
enum class EntryNaming : unsigned char {
    Archive,  // a jar, a zip or a folder: "com/x/Main.class", and a multi-release
              // jar's "META-INF/versions/N/com/x/Main.class" (N digits)
    Jmod,     // a .jmod: "classes/com/x/Main.class"
    Image,    // a runtime image: "module/com/x/Main.class", any module (the
              // whole name is tried as well: java.base/java/lang/String)
};

// True when the entry named `entry` holds a class the pattern picks.
bool class_pattern_picks(const ClassPattern& pattern, std::string_view entry, EntryNaming naming);

// True when `text` reads as a binary class name rather than a path, so that
// krelx, finding no file of that name, looks for the class in the JDK's
// runtime image: Java identifiers (letters, digits not first, '_', '$',
// and any non-ASCII character) joined by '.' or '/', optionally ending in
// '*' after a separator or a part ("java.util.*", "java.util.Map*"; a lone
// "*" picks every class). A name ending in ".class" is a file's name, not a
// class's.
bool is_binary_class_name(std::string_view text);
