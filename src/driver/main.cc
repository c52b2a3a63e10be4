/*
 * Hands the arguments to RunHatchlet, which sets the exit code through StopProgram.
 */
#include "driver/driver.h"

int main(int argc, char** argv) { hatchlet::RunHatchlet(argc, argv); }
