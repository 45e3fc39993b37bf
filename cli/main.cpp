#include "cli/driver.h"
#include "listing/output.h"

int main(int argc, char** argv) {
    int status = run_krel(argc, argv);
    out_flush();
    return status;
}
