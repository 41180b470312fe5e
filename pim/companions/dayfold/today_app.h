// Dayfold: the today screen. One frame; a second start brings the first forward.
#pragma once
#include <string>

#include "platform/classlib/app.h"

class CTodayApp : public CWinApp {
public:
    CTodayApp() : CWinApp(u"Dayfold") {}
    BOOL InitInstance() override;
};

// The program: runs the frame on the command line given.
int DayfoldMain(const std::u16string& commandLine);
