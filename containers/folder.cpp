#include "containers/folder.h"

#include "platform/platform.h"

namespace {

// Folders held open at once during a walk. Each level is opened from the
// one above it; a level whose folder was let go reopens its subfolders
// through the path from the root, taken in pieces the system accepts.
constexpr size_t kOpenLevels = 32;

// One level of the walk: a folder read, and the subfolders still to enter.
// A level keeps only the names of its subfolders; the path of the folder
// being read is one text for the whole walk, cut back to a level's length
// and extended by one name, so the walk's memory and time grow with the
// depth times one name, never with the depth times the path.
struct Level {
    Folder* folder;
    size_t path_length;  // of its path relative to the root, 0 for the root itself
    std::vector<std::string> subfolders;
    size_t next = 0;
};

// `path` cut back to `length` bytes and one level deeper, into `name`.
void enter(std::string& path, size_t length, const std::string& name) {
    path.resize(length);
    if (length != 0) path += '/';
    path += name;
}

}  // namespace

bool walk_folder(const char* root, bool (*wanted)(std::string_view name), std::vector<FolderFind>& found) {
    // The levels from the root down to the folder being read: a list, not a
    // call per level, so no depth of nesting can exhaust the stack.
    std::vector<Level> levels;
    std::vector<FolderItem> items;
    size_t open = 0;    // levels holding their folder
    size_t lowest = 0;  // no level below this index holds its folder
    Folder* folder = folder_open(root);
    if (folder == nullptr || !folder_read(folder, items)) {
        folder_close(folder);
        return false;
    }
    std::string path;  // of the folder just read, relative to the root
    std::string name;
    for (;;) {
        Level level{folder, path.size(), {}};
        for (FolderItem& item : items) {
            if (item.kind == PathKind::Folder) {
                level.subfolders.push_back(std::move(item.name));
            } else if (item.kind == PathKind::File || item.kind == PathKind::Unknown) {
                name = path;
                enter(name, name.size(), item.name);
                if (wanted(name)) found.push_back({name, false});
            }
        }
        levels.push_back(std::move(level));
        ++open;
        // Too many open: the highest level still holding its folder lets it go.
        if (open > kOpenLevels) {
            while (levels[lowest].folder == nullptr) ++lowest;
            folder_close(levels[lowest].folder);
            levels[lowest].folder = nullptr;
            --open;
        }
        // The next folder to read: the next subfolder of the deepest level
        // that has one left; levels done are closed and left.
        folder = nullptr;
        while (!levels.empty() && folder == nullptr) {
            Level& top = levels.back();
            if (top.next == top.subfolders.size()) {
                if (top.folder != nullptr) {
                    folder_close(top.folder);
                    --open;
                }
                levels.pop_back();
                if (lowest > levels.size()) lowest = levels.size();
                continue;
            }
            // Entered: the name lives on in the path only.
            std::string sub = std::move(top.subfolders[top.next++]);
            enter(path, top.path_length, sub);
            folder = top.folder != nullptr ? folder_open_in(top.folder, sub.c_str()) : folder_open_below(root, path);
            // A level whose subfolders are all entered needs its folder no more.
            if (top.next == top.subfolders.size() && top.folder != nullptr) {
                folder_close(top.folder);
                top.folder = nullptr;
                --open;
            }
            if (folder == nullptr || !folder_read(folder, items)) {
                folder_close(folder);
                folder = nullptr;
                found.push_back({path + "/", true});
            }
        }
        if (folder == nullptr) return true;
    }
}
