// classlib-sample: a sketch pad written on the class library, for scripted
// runs (--headless --script) and trying the library by hand.
#include "platform/display/display.h"
#include "tools/classlib-sample/sketch_app.h"

int main(int argc, char** argv) { return display::RunProgram(argc, argv, SketchMain); }
