// Vaultra: backs the object store's databases up to a volume on a storage
// card and restores them. The program is its one dialog.
#pragma once
#include <string>

#include "platform/classlib/app.h"

class CBackupApp : public CWinApp {
public:
    CBackupApp() : CWinApp(u"Vaultra") {}
    BOOL InitInstance() override;
};

// The program: runs the dialog on the command line given.
int VaultraMain(const std::u16string& commandLine);
