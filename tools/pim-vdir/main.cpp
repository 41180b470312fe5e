/*
 * Passes the process's arguments to vdir::Main and returns its exit code.
 */
#include "tools/pim-vdir/exchange.h"

int main(int argc, char** argv) { return vdir::Main(argc, argv); }
