// Contrast: sets the display contrast with a slider. One modal dialog,
// vertical when the screen is used in landscape, horizontal otherwise; the
// program ends with it.
#pragma once
#include <string>

#include "platform/classlib/app.h"

class CContrastApp : public CWinApp {
public:
    CContrastApp() : CWinApp(u"Contrast") {}
    BOOL InitInstance() override;
};

// The program: runs the application on the command line given.
int ContrastMain(const std::u16string& commandLine);
