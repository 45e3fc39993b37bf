// krelx: krel, extended with the constant kinds that later format revisions
// added, invokedynamic and BootstrapMethods.
#include "cli/driver.h"

int main(int argc, char** argv) { return program_main(argc, argv, Program::Krelx); }
