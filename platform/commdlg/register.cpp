// Hands the common dialogs to their entry points when the program starts
// (see CMakeLists.txt: the anchor below is named as undefined for everything
// that links the library).
#include "platform/commdlg/dialogs.h"

extern "C" {
int suite_commdlg_anchor = 0;
}

namespace {

bool HandOver() {
    user::commdlg::Dialogs dialogs;
    dialogs.file = commdlg::FileDialog;
    dialogs.pageSetup = commdlg::PageSetupDialog;
    dialogs.print = commdlg::PrintDialog;
    user::commdlg::SetDialogs(dialogs);
    return true;
}

[[maybe_unused]] const bool g_handedOver = HandOver();

}  // namespace
