// classlib-sample: a sketch pad written on the class library, for scripted
// runs (--headless --script) and trying the library by hand.
#include "platform/display/display.h"
#include "tools/classlib-sample/res/ids.h"
#include "tools/classlib-sample/sketch_app.h"

HINSTANCE sketchResourceModule();

namespace {

const display::About kAbout{
    "classlib-sample",
    "a sketch pad on the class library, for scripted runs",
    "[FILE]",
    nullptr,
    sketchResourceModule(),
    IDR_MAINFRAME,
    false,
    nullptr,
    true,  // the sketch may be a host file
};

}  // namespace

int main(int argc, char** argv) { return display::RunProgram(kAbout, argc, argv, SketchMain); }
