// Buttons: assigns programs to the device's hardware buttons, pressed and
// held. The program is its one dialog.
#pragma once
#include <string>

#include "platform/classlib/app.h"

class CButtonsApp : public CWinApp {
public:
    CButtonsApp() : CWinApp(u"Buttons") {}
    BOOL InitInstance() override;
};

// The program: runs the dialog on the command line given.
int ButtonsMain(const std::u16string& commandLine);
