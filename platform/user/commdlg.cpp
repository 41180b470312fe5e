#include "platform/user/commdlg.h"

#include <algorithm>
#include <string>

#include "platform/user/testhooks.h"

namespace {

// Writes the chosen path into the caller's buffers; false when it does not fit.
bool GiveBack(LPOPENFILENAMEW ofn, const std::u16string& path) {
    if (!ofn->lpstrFile || ofn->nMaxFile == 0 || path.size() + 1 > ofn->nMaxFile) return false;
    std::copy(path.begin(), path.end(), ofn->lpstrFile);
    ofn->lpstrFile[path.size()] = 0;
    size_t slash = path.find_last_of(u"\\/");
    size_t name = slash == std::u16string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of(u'.');
    ofn->nFileOffset = WORD(std::min<size_t>(name, 0xFFFF));
    ofn->nFileExtension = WORD(dot != std::u16string::npos && dot >= name ? std::min<size_t>(dot + 1, 0xFFFF) : 0);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        std::u16string title = path.substr(name).substr(0, ofn->nMaxFileTitle - 1);
        std::copy(title.begin(), title.end(), ofn->lpstrFileTitle);
        ofn->lpstrFileTitle[title.size()] = 0;
    }
    return true;
}

BOOL Run(LPOPENFILENAMEW ofn, bool save) {
    if (!ofn) return FALSE;
    std::u16string title = ofn->lpstrTitle ? ofn->lpstrTitle : u"";
    std::u16string initial;
    if (ofn->lpstrFile)
        for (DWORD i = 0; i < ofn->nMaxFile && ofn->lpstrFile[i]; ++i) initial.push_back(ofn->lpstrFile[i]);
    std::u16string path;
    bool ok = false;
    if (!user::testhooks::FileDialog(save, title, initial, &path, &ok)) return FALSE;  // no dialog yet: cancelled
    return ok && GiveBack(ofn, path) ? TRUE : FALSE;
}

}  // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return Run(ofn, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return Run(ofn, true); }
