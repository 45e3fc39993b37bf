/*
 * Hands the command line to krel_main, whose result becomes the exit status.
 */
#include "cli/driver.h"

int main(int argc, char** argv) { return krel_main(argc, argv); }
