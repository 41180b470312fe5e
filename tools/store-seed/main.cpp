/*
 * Entry point of store-seed; every argument goes straight to seed::Main.
 */
#include "tools/store-seed/seed.h"

int main(int argc, char** argv) { return seed::Main(argc, argv); }
