/*
 * Sends the Open, Save As, Page Setup and Print entry points first to the test hooks, then to the
 * dialog functions set with SetDialogs. When none is set, a call fails with CDERR_DIALOGFAILURE.
 * The set of dialogs is shared under a mutex and copied out before each call, so a dialog runs
 * without the lock. Each entry point clears the calling thread's extended error first.
 * GiveBackPath writes a hook's chosen path into the caller's OPENFILENAMEW.
 */
#include "platform/user/commdlg.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/user/shell/testhooks.h"

namespace user::commdlg {
namespace {

std::mutex g_mutex;
Dialogs g_dialogs;
// Thread-local, so a dialog on one thread cannot overwrite the error another thread is about to
// read.
thread_local DWORD g_error = 0;

}  // namespace

// The dialogs handed over, read under the lock (a copy: the calls run unlocked).
static Dialogs Current() {
    std::lock_guard lock(g_mutex);
    return g_dialogs;
}

DWORD ExtendedError() { return g_error; }

void SetDialogs(const Dialogs& dialogs) {
    std::lock_guard lock(g_mutex);
    g_dialogs = dialogs;
}

void SetExtendedError(DWORD code) { g_error = code; }

bool GiveBackPath(LPOPENFILENAMEW ofn, const std::u16string& path) {
    // The path needs room for its NUL: a 10-character path needs nMaxFile of at least 11.
    if (!ofn->lpstrFile || ofn->nMaxFile == 0 || path.size() + 1 > ofn->nMaxFile) {
        SetExtendedError(FNERR_BUFFERTOOSMALL);
        return false;
    }
    std::copy(path.begin(), path.end(), ofn->lpstrFile);
    ofn->lpstrFile[path.size()] = 0;
    size_t slash = path.find_last_of(u"\\/");
    // Offsets for "\docs\a.txt": the last slash is at 5, so the name starts at 6; the dot at 7
    // gives nFileExtension 8. A dot before the last separator, as in "\v.1\readme", gives 0.
    size_t name = slash == std::u16string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of(u'.');
    ofn->nFileOffset = WORD(std::min<size_t>(name, 0xFFFF));
    ofn->nFileExtension = WORD(dot != std::u16string::npos && dot >= name ? std::min<size_t>(dot + 1, 0xFFFF) : 0);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        // Unlike lpstrFile, the title is cut to fit rather than failing.
        std::u16string title = path.substr(name).substr(0, ofn->nMaxFileTitle - 1);
        std::copy(title.begin(), title.end(), ofn->lpstrFileTitle);
        ofn->lpstrFileTitle[title.size()] = 0;
    }
    return true;
}

}  // namespace user::commdlg

namespace {

using user::commdlg::SetExtendedError;

BOOL RunFileDialog(LPOPENFILENAMEW ofn, bool save) {
    SetExtendedError(0);
    if (!ofn) {
        SetExtendedError(CDERR_INITIALIZATION);
        return FALSE;
    }
    std::u16string title = ofn->lpstrTitle ? ofn->lpstrTitle : u"";
    std::u16string initial;
    if (ofn->lpstrFile)
        for (DWORD i = 0; i < ofn->nMaxFile && ofn->lpstrFile[i]; ++i) initial.push_back(ofn->lpstrFile[i]);
    std::u16string path;
    bool ok = false;
    if (user::testhooks::FileDialog(save, title, initial, &path, &ok))
        return ok && user::commdlg::GiveBackPath(ofn, path) ? TRUE : FALSE;
    auto dialogs = user::commdlg::Current();
    if (!dialogs.file) {
        SetExtendedError(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    return dialogs.file(ofn, save);
}

}  // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return RunFileDialog(ofn, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return RunFileDialog(ofn, true); }

BOOL PageSetupDlgW(LPPAGESETUPDLGW psd) {
    SetExtendedError(0);
    if (!psd || psd->lStructSize != sizeof(PAGESETUPDLGW)) {
        SetExtendedError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    auto dialogs = user::commdlg::Current();
    bool show = !(psd->Flags & PSD_RETURNDEFAULT);
    if (show) {
        bool ok = false;
        if (user::testhooks::Dialog("pagesetup", u"Page Setup", &ok)) {
            // A cancel from the hook returns FALSE with error 0, as a cancelled dialog would.
            if (!ok) return FALSE;
            // After an OK from the hook, the registered dialog still fills in the defaults,
            // without a window.
            show = false;
        }
    }
    if (!dialogs.pageSetup) {
        SetExtendedError(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    return dialogs.pageSetup(psd, show);
}

BOOL PrintDlgW(LPPRINTDLGW pd) {
    SetExtendedError(0);
    if (!pd || pd->lStructSize != sizeof(PRINTDLGW)) {
        SetExtendedError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    auto dialogs = user::commdlg::Current();
    bool show = !(pd->Flags & PD_RETURNDEFAULT);
    if (show) {
        bool ok = false;
        if (user::testhooks::Dialog("print", u"Print", &ok)) {
            if (!ok) return FALSE;
            show = false;
        }
    }
    if (!dialogs.print) {
        SetExtendedError(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    return dialogs.print(pd, show);
}

DWORD CommDlgExtendedError() { return user::commdlg::ExtendedError(); }
