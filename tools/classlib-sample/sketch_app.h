// The class library sample's application: one sketch document in one frame.
#pragma once
#include "platform/classlib/app.h"

class CSketchApp : public CWinApp {
public:
    CSketchApp() : CWinApp(u"Sketch") {}
    BOOL InitInstance() override;
};

// The program: runs the application on the command line given.
int SketchMain(const std::u16string& commandLine);
