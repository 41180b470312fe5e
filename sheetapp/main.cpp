// Lumo, the spreadsheet.
#include "platform/display/display.h"
#include "sheetapp/program/startup.h"
#include "sheetapp/res/ids.h"

// Starts the spreadsheet program. About fills the platform's description of it: name, summary,
// command-line form and help, and an icon from the resource module. main passes that description,
// the command line and the startup routine LumoMain to RunProgram.
HINSTANCE lumoResourceModule();

namespace {

display::About About() {
    display::About about{
        "Lumo",
        "a spreadsheet: native (.lu), Pocket Excel (.pxl), Excel (.xls, .xlsx) and comma-separated (.csv) "
        "workbooks",
        "[FILE]",
        "FILE is a workbook to open (.lu, .pxl, .xls, .xlsx or .csv): a file of this\n"
        "computer (/home/me/q3.xls, ./q3.xlsx), whose folder the program then sees as\n"
        "a folder of the device, and where it saves; or a path on the device\n"
        "(\"\\My Documents\\book.xls\").\n"
        "Several words are taken as one name; after -- the rest is the name, whatever\n"
        "it begins with.\n",
        lumoResourceModule(),
        IDI_LUMO,
    };
    about.documentName = display::MainWindowText;  // the main window is titled by the workbook's file name
    about.hostDocument = true;
    return about;
}

}  // namespace

// RunProgram's result is the process exit code. argc and argv go to it unchanged, so it is
// RunProgram that reads the FILE argument.
int main(int argc, char** argv) { return display::RunProgram(About(), argc, argv, LumoMain); }
