// CContactsApp: Addrix's application. One instance per device: a second
// start hands its command line to the running frame, brings it forward and ends.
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
