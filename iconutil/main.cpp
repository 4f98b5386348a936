/*
 * Hands the command line to iconutil::iconutilMain and exits with its result.
 */
#include "iconutil/iconutil.h"

int main(int argc, char** argv) { return iconutil::iconutilMain(argc, argv); }
