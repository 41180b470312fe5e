// Ovira, the picture gallery.
#include "gallery/program/ovira_app.h"
#include "gallery/res/ids.h"
#include "platform/display/display.h"

// The module holding the program's resources, handed to RunProgram with the main frame's resource
// id.
HINSTANCE oviraResourceModule();

namespace {

// The program's description for display::RunProgram: its name, a one-line summary, its one
// optional argument with that argument's help, and where its resources are.
display::About About() {
    display::About about{
        "Ovira",
        "a picture gallery: zoom, rotation, pen notes, slide shows and thumbnails",
        "[PICTURE]",
        "PICTURE is a picture to show first (.png, .jpg or .jpeg, .gif, .bmp): a file of this\n"
        "computer (/home/me/photo.jpg, ./photo.jpg), whose folder the program then\n"
        "sees as a folder of the device, or a path on the device\n"
        "(\"\\My Documents\\photo.jpg\"); after -- the rest is its name.\n",
        oviraResourceModule(),
        IDR_MAINFRAME,
    };
    about.hostDocument = true;
    about.documentName = ShownPictureName;  // the main window's text is the device's caption
    return about;
}

}  // namespace

// Everything runs inside display::RunProgram, given the description, the command line and
// OviraMain; main returns its result.
int main(int argc, char** argv) { return display::RunProgram(About(), argc, argv, OviraMain); }
