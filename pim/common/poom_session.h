// Opening and closing the object model the way every store program does:
// register the library, initialise components for the thread, create the
// application object, log on with the main window, then take the default
// folders (and their item collections) the program asks for. Each program
// passes its own failure texts; the steps and what they undo are the same.
#pragma once
#include <span>
#include <vector>

#include "pim/common/poom_register.h"
#include "platform/stores/poom.h"

namespace pim {

// What a program shows (a plain OK box) when a step of the opening fails; a
// null text fails that step silently.
struct StoreTexts {
    const char16_t* registerFailed = nullptr;
    const char16_t* coInitializeFailed = nullptr;
    const char16_t* coCreateFailed = nullptr;
    const char16_t* logonFailed = nullptr;
    const char16_t* folderFailed = nullptr;
};

// One default folder to take, in the order given.
struct FolderRequest {
    int folder = olFolderTasks;
    bool items = true;     // also take the folder's item collection
    bool required = true;  // a failure ends the opening (else it is ignored)
};

class PoomSession {
public:
    PoomSession() = default;
    ~PoomSession() { Close(); }
    PoomSession(const PoomSession&) = delete;
    PoomSession& operator=(const PoomSession&) = delete;

    // Runs the opening; false after the first failed step, whose text has been
    // shown, with every earlier step undone as Close does (a failed logon
    // releases the application, a failed folder also logs off first).
    bool Open(HWND owner, const StoreTexts& texts, std::span<const FolderRequest> folders,
              const RegisterOptions& registerOptions = {});
    // Releases the collections and folders, logs off, releases the application.
    // Safe to call on a session that never opened.
    void Close();

    bool IsOpen() const { return open_; }
    IPOutlookApp* App() const { return app_; }
    // The folder and collection of the i-th request; null when not taken.
    IFolder* Folder(size_t i) const { return i < folders_.size() ? folders_[i] : nullptr; }
    IPOutlookItemCollection* Items(size_t i) const { return i < items_.size() ? items_[i] : nullptr; }

private:
    void ReleaseFolders();
    void ReleaseApp();

    IPOutlookApp* app_ = nullptr;
    bool comInitialised_ = false;
    bool loggedOn_ = false;
    bool open_ = false;
    std::vector<IFolder*> folders_;
    std::vector<IPOutlookItemCollection*> items_;
};

}  // namespace pim
