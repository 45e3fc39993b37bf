// krel: lists a class file with the constant kinds of the classic format.
#include "cli/driver.h"

int main(int argc, char** argv) { return program_main(argc, argv, Program::Krel); }
