#include "cli/driver.h"
#include "listing/output.h"

int main(int argc, char** argv) {
    int status = run_krel(argc, argv);
    out_flush();
    // A listing that could not be written is not reported as printed.
    if (out_failed()) return kStatusFileNotFound;
    return status;
}
