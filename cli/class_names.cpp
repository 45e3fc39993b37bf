/*
 * Turns a class name typed by a user into one or more slashed patterns, and tests archive, jmod or
 * image entries against them. The text is checked part by part and stored as candidates, with the
 * plain reading ahead of the nested or module ones. An entry is first stripped to a module and a
 * class name, which is then compared exactly or by a recursive glob matcher. The functions share
 * no mutable state, and the views taken from an entry point into the caller's text, which must
 * outlive them.
 */
#include "cli/class_names.h"

#include <algorithm>

namespace {

constexpr std::string_view kClassSuffix = ".class";
constexpr std::string_view kVersions = "META-INF/versions/";
constexpr std::string_view kJmodClasses = "classes/";
// The class roots of an archive other than its top and its versions.
constexpr std::string_view kArchiveRoots[] = {"WEB-INF/classes/", "BOOT-INF/classes/"};

bool ends_with(std::string_view text, std::string_view end) {
    // The size test comes first because the subtraction would wrap for a text shorter than the
    // ending.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool starts_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

bool identifier_part(char c) {
    // Through unsigned char, the bytes of a multi-byte UTF-8 character compare as 0x80 or more
    // even where plain char is signed, so non-ASCII names pass byte by byte.
    auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
           u >= 0x80;
}

bool is_glob_char(char c) { return c == '*' || c == '?'; }

// A multi-release jar's versioned entry: the name after "META-INF/versions/N/".
bool unversioned(std::string_view entry, std::string_view* rest) {
    if (!starts_with(entry, kVersions)) return false;
    entry.remove_prefix(kVersions.size());
    size_t digits = 0;
    while (digits < entry.size() && entry[digits] >= '0' && entry[digits] <= '9') ++digits;
    // At least one digit and a slash after it are required; "META-INF/versions/11/a/B" gives
    // "a/B", while "META-INF/versions/x/B" fails and leaves `rest` unwritten.
    if (digits == 0 || digits == entry.size() || entry[digits] != '/') return false;
    *rest = entry.substr(digits + 1);
    return true;
}

// The parts of `text` split at `separator`, each checked: not empty, and of
// identifier characters (and pattern characters when `globs`).
bool parts_are_names(std::string_view text, char separator, bool globs) {
    if (text.empty()) return false;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        std::string_view part =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty() || (part[0] >= '0' && part[0] <= '9')) return false;
        // '-': module-info, package-info, and folders of an archive (WEB-INF).
        for (char c : part)
            if (!identifier_part(c) && !(globs && is_glob_char(c)) && c != '-') return false;
        if (end == std::string_view::npos) return true;
        // After a trailing separator, `start` equals the text's size, so the next round sees an
        // empty part and rejects the name.
        start = end + 1;
    }
}

// Matches one part against a part's pattern ('*' any run, '?' one byte).
bool part_matches(std::string_view glob, std::string_view part) {
    // `star` is the latest '*' and `from` the place where the text after its run is being tried.
    // On a mismatch the run grows by one byte and matching resumes behind the star. With "*Parser"
    // on "ParParser", "Par" matches, 'P' fails against 's', and the run grows until it covers
    // "Par". Going back to the latest star is enough, since an earlier one gains nothing by taking
    // more.
    size_t g = 0, p = 0, star = std::string_view::npos, from = 0;
    while (p < part.size()) {
        if (g < glob.size() && (glob[g] == '?' || glob[g] == part[p])) {
            ++g;
            ++p;
        } else if (g < glob.size() && glob[g] == '*') {
            star = g++;
            from = p;
        } else if (star != std::string_view::npos) {
            g = star + 1;
            p = ++from;
        } else {
            return false;
        }
    }
    while (g < glob.size() && glob[g] == '*') ++g;
    return g == glob.size();
}

std::string_view first_part(std::string_view path) { return path.substr(0, path.find('/')); }
std::string_view after_first(std::string_view path) {
    size_t slash = path.find('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
}

// Matches part by part from the left. `path_left` says whether a part remains, which an empty
// `path` alone can't tell: after_first returns an empty view both when there is no slash and when
// nothing follows one.
bool path_matches(std::string_view glob, std::string_view path, bool path_left) {
    if (glob.empty()) return !path_left;
    std::string_view head = first_part(glob);
    bool glob_more = head.size() < glob.size();
    std::string_view glob_rest = after_first(glob);
    if (head == "**") {
        // Zero parts, or one part and the same "**" again.
        if (path_matches(glob_rest, path, path_left) && (glob_more || !path_left)) return true;
        if (!glob_more && path_left) return true;
        return path_left && path_matches(glob, after_first(path), first_part(path).size() < path.size());
    }
    if (!path_left) return false;
    std::string_view part = first_part(path);
    bool path_more = part.size() < path.size();
    if (!part_matches(head, part)) return false;
    if (!glob_more) return !path_more;
    return path_matches(glob_rest, after_first(path), path_more);
}

// The descriptions of a module and a package, which no pattern picks: they
// are named only as they are (module-info).
bool is_description(std::string_view name) {
    // Without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole name is taken as
    // the last part.
    std::string_view last = name.substr(name.rfind('/') + 1);
    return last == "module-info" || last == "package-info";
}

// `name` (an entry's class name) is picked by the pattern.
bool name_picked(const ClassPattern& pattern, std::string_view name) {
    return pattern.glob ? !is_description(name) && glob_matches(pattern.path, name) : name == pattern.path;
}

std::string slashed(std::string_view dotted) {
    std::string path(dotted);
    std::replace(path.begin(), path.end(), '.', '/');
    return path;
}

// `path` and, for a dotted name, its nested readings: the last
// '/' that came from a '.' made a '$', one after another.
void add_with_nested(std::vector<ClassPattern>& out, const std::string& module, std::string path) {
    bool glob = std::any_of(path.begin(), path.end(), is_glob_char);
    out.push_back({module, path, glob});
    if (glob) return;
    // "java/util/Map/Entry" is followed by "java/util/Map$Entry", "java/util$Map$Entry" and
    // "java$util$Map$Entry". The `at > 0` test keeps `at - 1` from wrapping.
    for (size_t at = path.rfind('/'); at != std::string::npos && at > 0; at = path.rfind('/', at - 1)) {
        path[at] = '$';
        out.push_back({module, path, false});
    }
}

}  // namespace

bool glob_matches(std::string_view glob, std::string_view path) { return path_matches(glob, path, !path.empty()); }

bool class_name_candidates(std::string_view user, const char* module, std::vector<ClassPattern>& candidates) {
    candidates.clear();
    // A bare ".class" keeps its text and is then refused for its empty first part.
    if (ends_with(user, kClassSuffix) && user.size() > kClassSuffix.size()) user.remove_suffix(kClassSuffix.size());
    std::string given_module = module != nullptr ? module : "";
    if (user.find('/') == std::string_view::npos) {
        if (!parts_are_names(user, '.', true)) return false;
        add_with_nested(candidates, given_module, slashed(user));
        return true;
    }
    // Slashed: the name as it stands when its parts are plain, then with a
    // module before the first '/' (java.base/java.lang.String,
    // java.base/java/lang/String).
    auto has_glob = [](std::string_view text) { return std::any_of(text.begin(), text.end(), is_glob_char); };
    // A dotted module fails here, because '.' is no identifier character, so
    // "java.base/java/lang/String" gets only the module reading below. "a/B" gets both: path
    // "a/B", then "B" in module "a".
    if (parts_are_names(user, '/', true)) candidates.push_back({given_module, std::string(user), has_glob(user)});
    std::string_view module_part = first_part(user), rest = after_first(user);
    // With no usable module part, the result rests on whether the plain reading was accepted. A
    // module named in the text replaces `module` for the readings that follow.
    if (!parts_are_names(module_part, '.', false) || rest.empty()) return !candidates.empty();
    if (rest.find('/') == std::string_view::npos) {
        if (parts_are_names(rest, '.', true)) add_with_nested(candidates, std::string(module_part), slashed(rest));
    } else if (parts_are_names(rest, '/', true)) {
        candidates.push_back({std::string(module_part), std::string(rest), has_glob(rest)});
    }
    return !candidates.empty();
}

bool class_pattern(std::string_view user, ClassPattern& pattern) {
    std::vector<ClassPattern> candidates;
    if (!class_name_candidates(user, nullptr, candidates)) return false;
    // A true result means at least one candidate, so front() is valid; on failure `pattern` is
    // left as it was.
    pattern = candidates.front();
    return true;
}

bool entry_class_name(std::string_view entry, EntryNaming naming, std::string_view* module, std::string_view* name) {
    if (!ends_with(entry, kClassSuffix)) return false;
    entry.remove_suffix(kClassSuffix.size());
    *module = std::string_view();
    std::string_view rest;
    switch (naming) {
        case EntryNaming::Archive:
            // Versioned entries are tried before the fixed roots, and an archive entry under
            // neither keeps its full path as the name, so "com/x/Main.class" gives "com/x/Main".
            if (unversioned(entry, &rest)) {
                *name = rest;
                return true;
            }
            for (std::string_view root : kArchiveRoots)
                if (starts_with(entry, root)) {
                    *name = entry.substr(root.size());
                    return true;
                }
            *name = entry;
            return true;
        case EntryNaming::Jmod:
            if (!starts_with(entry, kJmodClasses)) return false;
            *name = entry.substr(kJmodClasses.size());
            return true;
        case EntryNaming::Image: {
            size_t slash = entry.find('/');
            // An image entry needs a module before its first slash; without one it names no class
            // here.
            if (slash == std::string_view::npos) return false;
            *module = entry.substr(0, slash);
            *name = entry.substr(slash + 1);
            return true;
        }
    }
    return false;
}

bool class_pattern_picks(const ClassPattern& pattern, std::string_view entry, EntryNaming naming) {
    std::string_view module, name;
    // Success also proves that the entry ends in ".class", which the subtraction for `whole` below
    // relies on. A pattern with a module can pick only from an image, since the other namings
    // yield no module.
    if (!entry_class_name(entry, naming, &module, &name)) return false;
    if (!pattern.module.empty())
        return naming == EntryNaming::Image && module == pattern.module && name_picked(pattern, name);
    if (name_picked(pattern, name)) return true;
    // An archive's entry under a root is also its whole name (WEB-INF/classes/x/Y
    // as given), an image's with its module (java.base/java/lang/String).
    std::string_view whole = entry.substr(0, entry.size() - kClassSuffix.size());
    // When no root or module was taken off, `whole` equals `name` and has already been tested.
    return whole != name && name_picked(pattern, whole);
}

bool is_binary_class_name(std::string_view text) {
    std::vector<ClassPattern> candidates;
    // Accepts exactly what class_name_candidates can read, so the two can't disagree; the
    // candidates themselves are dropped.
    return class_name_candidates(text, nullptr, candidates);
}
