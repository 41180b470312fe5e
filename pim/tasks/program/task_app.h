// CTaskApp: Agendo's application. One instance per device: a second start
// brings the running frame forward and ends.
#pragma once
#include <string>

#include "platform/classlib/app.h"

namespace agendo {

// The class other processes find the frame by.
constexpr char16_t kFrameClassFound[] = u"WCE_YORVO_TASK";

class CTaskApp : public CWinApp {
public:
    CTaskApp() : CWinApp(u"Agendo") {}
    BOOL InitInstance() override;
};

// The program: runs the application on the command line given.
int AgendoMain(const std::u16string& commandLine);

}  // namespace agendo

// The program's compiled resources.
HINSTANCE agendoResourceModule();
