// Writes the hand-assembled classes of tests/hostile_classes.h into a
// directory, one file each, as seeds for the fuzzer: seed_gen <directory>.
#include <cstdio>
#include <string>

#include "hostile_classes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: seed_gen <directory>\n");
        return 2;
    }
    for (const NamedClass& c : hand_built_classes()) {
        std::string path = std::string(argv[1]) + "/hand_" + c.name + ".class";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(c.bytes.data(), 1, c.bytes.size(), f) != c.bytes.size()) {
            std::fprintf(stderr, "seed_gen: cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(f);
    }
    return 0;
}
