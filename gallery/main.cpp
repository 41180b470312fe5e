// Ovira, the picture gallery.
#include "gallery/program/ovira_app.h"
#include "gallery/res/ids.h"
#include "platform/display/display.h"

HINSTANCE oviraResourceModule();

namespace {

const display::About kAbout{
    "Ovira",
    "a picture gallery: zoom, rotation, pen notes, slide shows and thumbnails",
    "[PICTURE]",
    "PICTURE is a picture to show first (.png, .jpg, .gif, .bmp), a path on the\n"
    "device (\"\\My Documents\\photo.jpg\"); after -- the rest is its name.\n",
    oviraResourceModule(),
    IDR_MAINFRAME,
};

}  // namespace

int main(int argc, char** argv) { return display::RunProgram(kAbout, argc, argv, OviraMain); }
