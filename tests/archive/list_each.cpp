// The truth for tests/archive/check_extracted.py, in one process: reads
// lines "FILE<tab>NAME" from standard input and for each prints "### ", NAME
// and a line end, then exactly what krelx prints for FOLDER/FILE alone (the
// driver run on it, as krelx's main runs it).
//
//     list_each FOLDER [-b] < lines
//
// Ends with 1 when every file was listed (krelx's status 0), else with 2
// after naming the first that was not.
#include <cstdio>
#include <iostream>
#include <string>

#include "cli/driver.h"
#include "listing/text/output.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: list_each FOLDER [-b] < names\n");
        return 2;
    }
    std::string folder = argv[1];
    bool raw = argc == 3;
    std::string line;
    // The naming lines; each is handed on before the driver's listing follows it.
    Output out;
    while (std::getline(std::cin, line)) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            std::fprintf(stderr, "list_each: no tab in %s\n", line.c_str());
            return 2;
        }
        std::string name = line.substr(tab + 1);
        out_lit(out, "### ");
        out_write(out, name.data(), name.size());
        out_char(out, '\n');
        out_flush(out);
        std::string path = folder + "/" + line.substr(0, tab);
        const char* args[] = {"krelx", raw ? argv[2] : path.c_str(), path.c_str()};
        int status = run_krel(raw ? 3 : 2, args, Program::Krelx);
        if (status != kExitListed) {
            std::fprintf(stderr, "list_each: %s alone ends with %d\n", name.c_str(), status);
            return 2;
        }
    }
    return 1;
}
