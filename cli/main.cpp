/*
 * Hands the command line to the driver and exits with its status.
 */
#include "cli/driver.h"

int main(int argc, char** argv) { return cli::badgewrightMain(argc, argv); }
