// Hands the common dialogs to their entry points when the program starts
// (see CMakeLists.txt: the anchor below is named as undefined for everything
// that links the library).
#include "platform/user/commdlg.h"

extern "C" {
int suite_commdlg_anchor = 0;
}
