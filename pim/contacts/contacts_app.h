// CContactsApp: Addrix's application. One instance per device: a second
// start brings the running frame forward and ends, its command line unused.
#pragma once
#include "platform/classlib/app.h"

namespace addrix {

class CContactsApp : public CWinApp {
public:
    CContactsApp() : CWinApp(nullptr) {}
    BOOL InitInstance() override;
};

// The program: runs the application on the command line given.
int AddrixMain(const std::u16string& commandLine);

}  // namespace addrix
