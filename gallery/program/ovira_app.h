// Ovira, the picture gallery: one document (the annotations of the picture
// on screen), one frame and one view, on the class library.
#pragma once
#include <string>

#include "platform/classlib/app.h"

class COviraApp : public CWinApp {
public:
    COviraApp() : CWinApp(u"Ovira") {}
    BOOL InitInstance() override;
    int ExitInstance() override;
    void OnAppAbout();
    DECLARE_MESSAGE_MAP()
};

// The file name of the picture on screen ("photo.jpg"), empty before the
// first: the document named in the desktop window's title.
std::u16string ShownPictureName();

// The program: runs the gallery on the command line given (a picture's path,
// or nothing).
int OviraMain(const std::u16string& commandLine);
