// Walking a folder to the bottom: the files below it that a caller wants,
// and the folders below it that cannot be read, named by their paths
// relative to it with "/" between levels.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct FolderFind {
    std::string name;     // "a/b/C.class"; a folder that cannot be read ends in "/"
    bool folder = false;  // a folder that cannot be read
};

// Walks the folder at `root`; each file whose relative name `wanted` accepts
// is found, and so is each item whose kind cannot be learned (it lies in a
// folder that can be read but not searched), since opening it will tell.
// Symbolic links are not followed. False when `root` itself cannot be read.
bool walk_folder(const char* root, bool (*wanted)(std::string_view name), std::vector<FolderFind>& found);
