/*
 * Hands the arguments to RunCheck, which ends the process itself.
 */
#include "check/check.h"

int main(int argc, char** argv) { hatchlet::RunCheck(argc, argv); }
