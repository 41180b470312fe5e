// Addrix, the contacts program.
#include "pim/contacts/program/contacts_app.h"
#include "pim/contacts/res/ids.h"
#include "platform/display/display.h"

// The module handle given with IDR_MAINFRAME in the about data, and to AfxWinMain by AddrixMain.
HINSTANCE addrixResourceModule();

namespace {

// The program's name, description, usage and help text for the display layer. The help describes
// the verbs SplitCommandLine splits and the file commands AddrixMain runs before any window.
display::About About() {
    display::About about{
        "Addrix",
        "the contacts program: a contact list with search, letter tabs and categories; imports vCard (.vcf) files",
        "[FILE.vcf | COMMAND]",
        "FILE.vcf is a vCard file whose contacts are imported (a file of this computer,\n"
        "~/contacts.vcf, or a path on the device); a box says what came in.\n"
        "COMMAND shows or starts a contact, as other programs start Addrix:\n"
        "  NAME,,TEXT        the first contact whose full name begins with TEXT\n"
        "  TEL,,DIGITS       the first contact one of whose telephone numbers holds DIGITS\n"
        "  NEW,FIELD,NUMBER  a new contact with NUMBER in the telephone row FIELD:\n"
        "                    WORK1, WORK2, HOME1, HOME2, MOBILE, Car, Pager or RADIO\n"
        "Verbs and fields are compared with regard to case; NAME and TEL show the\n"
        "contact without saving changes, NEW asks whether to save it. A second start\n"
        "hands its COMMAND to the Addrix already running. Example: Addrix -- \"NAME,,Ann\"\n"
        "For scripts, with no window: \"--import PATH\" adds the contacts of a .vcf file,\n"
        "\"--export PATH\" writes every contact to one (PATH: a path of the device).\n",
        addrixResourceModule(),
        IDR_MAINFRAME,
    };
    about.hostDocument = true;
    return about;
}

}  // namespace

// AddrixMain is handed to RunProgram as the entry point, and main returns RunProgram's result.
int main(int argc, char** argv) { return display::RunProgram(About(), argc, argv, addrix::AddrixMain); }
