/*
 * Carries a document through new, open, save, save-as and close, and keeps the list of views that
 * show it. Opening reads the file into the document through a load archive and Serialize, and
 * saving runs Serialize on a store archive over the file that SaveFileBeside gives. Failures,
 * including names ValidDocumentPath refuses, are shown in a message box and returned as FALSE. The
 * modified flag is cleared after a successful new, open, save or close. Each view's document
 * pointer is kept in step with m_views.
 */
#include "platform/classlib/doc.h"

#include <algorithm>

#include "platform/classlib/app.h"
#include "platform/classlib/archive.h"
#include "platform/classlib/doctempl.h"
#include "platform/classlib/file.h"
#include "platform/classlib/filedlg.h"
#include "platform/classlib/frame.h"
#include "platform/classlib/safe_save.h"
#include "platform/classlib/view.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

namespace {

// The library's texts for files that would not open or save.
constexpr char16_t kFailedOpen[] = u"%s could not be opened.";
constexpr char16_t kFailedSave[] = u"%s could not be saved. The file as it was before is kept.";
constexpr char16_t kInvalidName[] = u"\"%s\" is not a valid file name.";
constexpr char16_t kSaveChanges[] = u"Save changes to %s?";

// The longest path a document may have, and the characters no name may hold.
constexpr int kMaxPath = 260;
constexpr char16_t kBadNameChars[] = u"<>:\"|?*/";

// A path is refused when it is empty, is longer than kMaxPath characters, or holds any of
// kBadNameChars or a character below 0x20. It is also refused when its last part after the final
// backslash, trimmed of blanks, is empty, "." or "..", so a path ending in a backslash is refused.
bool ValidDocumentPath(const CString& path) {
    if (path.IsEmpty() || path.GetLength() > kMaxPath) return false;
    if (path.FindOneOf(kBadNameChars) >= 0) return false;
    for (char16_t c : path.View())
        if (c < 0x20) return false;
    int slash = path.ReverseFind(u'\\');
    CString name = path.Mid(slash + 1);
    name.Trim();
    return !name.IsEmpty() && name != u"." && name != u"..";
}

CString FileNameOf(const CString& path) {
    int slash = path.ReverseFind(u'\\');
    return slash >= 0 ? path.Mid(slash + 1) : path;
}

void ShowFailure(const char16_t* format, const CString& subject) {
    CString text;
    text.Format(format, LPCWSTR(subject));
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

CDocument::~CDocument() {
    // Clears each view's back pointer, so a view that outlives the document does not point at it.
    for (CView* v : m_views) v->m_pDocument = nullptr;
}

void CDocument::SetTitle(LPCWSTR title) {
    m_strTitle = title ? title : u"";
    for (CView* v : m_views)
        if (CFrameWnd* f = v->GetParentFrame()) f->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(LPCWSTR path, BOOL bAddToMRU) {
    m_strPathName = path ? path : u"";
    CString title = FileNameOf(m_strPathName);
    // With dot > 0 a name that only starts with a dot stays whole; otherwise the last extension is
    // cut, so "notes\report.v2.txt" gets the title "report.v2".
    int dot = title.ReverseFind(u'.');
    SetTitle(dot > 0 ? title.Left(dot) : title);
    if (bAddToMRU && !m_strPathName.IsEmpty())
        if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* pView) {
    // A view added twice is kept only once.
    if (std::find(m_views.begin(), m_views.end(), pView) != m_views.end()) return;
    m_views.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), pView), m_views.end());
    pView->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
    // Loops over a copy, so an OnUpdate that adds or removes views does not disturb the loop.
    for (CView* v : std::vector<CView*>(m_views))
        if (v != pSender) v->OnUpdate(pSender, lHint, pHint);
}

void CDocument::DeleteContents() {}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCWSTR path) {
    CFile file;
    CFileException error;
    // The current contents are deleted only after the file has opened, so a file that will not
    // open leaves the document as it was.
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        ReportSaveLoadFailure(FALSE, path, CString());
        return FALSE;
    }
    DeleteContents();
    try {
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
        ar.m_pDocument = this;
        Serialize(ar);
        ar.Close();
    } catch (const CException&) {
        // A failed read may leave a half-loaded document, so it is emptied again before FALSE is
        // returned.
        file.Abort();
        DeleteContents();
        ReportSaveLoadFailure(FALSE, path, CString());
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCWSTR path) {
    try {
        SaveFileBeside(path, [&](CFile& file) {
            CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
            ar.m_pDocument = this;
            Serialize(ar);
            ar.Close();
        });
    } catch (const CException&) {
        ReportSaveLoadFailure(TRUE, path, CString());
        return FALSE;
    }
    // Reached only after a successful save, so a failed save leaves the modified flag set and the
    // changes still count as unsaved.
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument() {
    DeleteContents();
    m_strPathName.Empty();
    m_strTitle.Empty();
    SetModifiedFlag(FALSE);
}

void CDocument::ReportSaveLoadFailure(BOOL bSaving, LPCWSTR path, const CString&) {
    ShowFailure(bSaving ? kFailedSave : kFailedOpen, FileNameOf(path));
}

BOOL CDocument::SaveModified() {
    if (!IsModified()) return TRUE;
    CString text;
    text.Format(kSaveChanges, LPCWSTR(m_strTitle));
    switch (AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDCANCEL: return FALSE;
        // Yes returns the save's result, which is FALSE when the save fails or its dialog is
        // cancelled; No and any other answer let the caller go on and drop the changes.
        case IDYES: return DoFileSave();
        default: return TRUE;
    }
}

BOOL CDocument::DoSave(LPCWSTR path, BOOL bReplace) {
    CString name = path ? path : u"";
    // With no name the user picks one in a save dialog. The dialog starts from the current path,
    // or from the title for an untitled document, and uses the template's extension and filter
    // when there are any.
    if (name.IsEmpty()) {
        CString ext = m_pDocTemplate ? m_pDocTemplate->DefaultExtension() : CString();
        CString initial = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
        std::u16string filter = m_pDocTemplate ? m_pDocTemplate->FilterText() : std::u16string();
        CWnd* main = AfxGetMainWnd();
        CFileDialog dlg(FALSE, ext.IsEmpty() ? nullptr : LPCWSTR(ext), initial, OFN_OVERWRITEPROMPT,
                        filter.empty() ? nullptr : filter.c_str(), main);
        if (dlg.DoModal() != IDOK) return FALSE;
        name = dlg.GetPathName();
    }
    if (!ValidDocumentPath(name)) {
        ShowFailure(kInvalidName, name);
        return FALSE;
    }
    if (!OnSaveDocument(name)) return FALSE;
    // With bReplace FALSE the file is written but the document keeps its path and title, so this
    // saves a copy.
    if (bReplace) SetPathName(name);
    return TRUE;
}

BOOL CDocument::DoFileSave() { return DoSave(m_strPathName.IsEmpty() ? nullptr : LPCWSTR(m_strPathName)); }

void CDocument::OnFileSave() { DoFileSave(); }

void CDocument::OnFileSaveAs() { DoSave(nullptr); }

// Shared with the template: a name the library will not try to open.
bool AfxValidDocumentPath(const CString& path) { return ValidDocumentPath(path); }
void AfxReportInvalidName(const CString& path) { ShowFailure(kInvalidName, path); }
