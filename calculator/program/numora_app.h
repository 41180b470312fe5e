// Numora, the scientific calculator: one frame with one view. A second start
// brings the running calculator forward instead.
#pragma once
#include <string>

#include "platform/classlib/app.h"

class CNumoraApp : public CWinApp {
public:
    CNumoraApp() : CWinApp(u"Numora") {}
    BOOL InitInstance() override;
    void OnAppAbout();
    DECLARE_MESSAGE_MAP()
};

// The program: runs the calculator on the command line given; the exit code
// is the quit code (18 after OFF).
int NumoraMain(const std::u16string& commandLine);
