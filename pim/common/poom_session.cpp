/*
 * Runs the opening steps in order and records in flags whether COM was initialised and the logon
 * was made. Close, called on each failure and at the start of each Open, uses those flags with
 * app_ to undo only what was done. Folders and collections are kept in vectors that run parallel
 * to the requests.
 */
#include "pim/common/poom_session.h"

#include "platform/classlib/app.h"

namespace pim {
namespace {

void Report(const char16_t* text) {
    if (text) AfxMessageBox(text, MB_OK);
}

}  // namespace

bool PoomSession::Open(HWND owner, const StoreTexts& texts, std::span<const FolderRequest> folders,
                       const RegisterOptions& registerOptions) {
    // A second Open first releases everything the previous one took.
    Close();
    if (FAILED(RegisterPoomStore(registerOptions))) {
        Report(texts.registerFailed);
        return false;
    }
    // From here on, comInitialised_ makes Close balance this call with CoUninitialize.
    if (FAILED(CoInitializeEx(nullptr, 0))) {
        Report(texts.coInitializeFailed);
        return false;
    }
    comInitialised_ = true;
    if (FAILED(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                                reinterpret_cast<void**>(&app_))) ||
        !app_) {
        // Cleared so that Close never releases an object the failed creation did not hand over.
        app_ = nullptr;
        Report(texts.coCreateFailed);
        Close();
        return false;
    }
    if (FAILED(app_->Logon(owner))) {
        Report(texts.logonFailed);
        Close();
        return false;
    }
    loggedOn_ = true;
    // Sized before the loop, so a folder that is not required and fails leaves a null slot, and
    // the indexes still match the requests.
    folders_.assign(folders.size(), nullptr);
    items_.assign(folders.size(), nullptr);
    for (size_t i = 0; i < folders.size(); ++i) {
        const FolderRequest& request = folders[i];
        bool ok = SUCCEEDED(app_->GetDefaultFolder(request.folder, &folders_[i])) && folders_[i];
        if (ok && request.items) ok = SUCCEEDED(folders_[i]->get_Items(&items_[i])) && items_[i];
        if (!ok && request.required) {
            Report(texts.folderFailed);
            Close();
            return false;
        }
    }
    open_ = true;
    return true;
}

void PoomSession::ReleaseFolders() {
    for (auto*& items : items_) {
        if (items) items->Release();
        items = nullptr;
    }
    for (auto*& folder : folders_) {
        if (folder) folder->Release();
        folder = nullptr;
    }
    items_.clear();
    folders_.clear();
}

void PoomSession::ReleaseApp() {
    if (app_) {
        if (loggedOn_) app_->Logoff();
        app_->Release();
    }
    app_ = nullptr;
    loggedOn_ = false;
}

void PoomSession::Close() {
    ReleaseFolders();
    ReleaseApp();
    if (comInitialised_) CoUninitialize();
    comInitialised_ = false;
    open_ = false;
}

}  // namespace pim
