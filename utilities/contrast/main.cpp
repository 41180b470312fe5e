// Contrast, the display contrast slider.
#include "platform/display/display.h"
#include "utilities/contrast/contrast_app.h"

int main(int argc, char** argv) { return display::RunProgram(argc, argv, ContrastMain); }
