// CDocument: a program's data, saved and loaded through an archive
// (Serialize), shown by one or more views. Saving writes a file beside the
// target and renames it into place, so a failed save keeps the old file.
#pragma once
#include <vector>

#include "platform/classlib/cmdtarget.h"
#include "platform/classlib/cstring.h"

class CArchive;
class CDocTemplate;
class CView;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument() = default;
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCWSTR title);
    const CString& GetPathName() const { return m_strPathName; }
    // Sets the path, the title (the file's name) and, when asked, adds the
    // path to the recent-file list.
    virtual void SetPathName(LPCWSTR path, BOOL bAddToMRU = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    void AddView(CView* pView);
    void RemoveView(CView* pView);
    const std::vector<CView*>& Views() const { return m_views; }
    CView* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
    // Calls OnUpdate on every view but pSender.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);

    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCWSTR path);
    virtual BOOL OnSaveDocument(LPCWSTR path);
    virtual void OnCloseDocument();
    virtual void DeleteContents();
    // Asks whether to save changes; FALSE when the user cancelled (or the save failed).
    virtual BOOL SaveModified();
    // Saves to `path`, or asks for a name first (Save As) when it is null.
    virtual BOOL DoSave(LPCWSTR path, BOOL bReplace = TRUE);
    BOOL DoFileSave();

    void OnFileSave();
    void OnFileSaveAs();

    DECLARE_MESSAGE_MAP()

protected:
    // The library's messages for a file that would not open or save.
    virtual void ReportSaveLoadFailure(BOOL bSaving, LPCWSTR path, const CString& reason);

    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    BOOL m_bModified = FALSE;
    std::vector<CView*> m_views;

    friend class CDocTemplate;
    friend class CSingleDocTemplate;
};

// The library's checks and message for a file name it will not use (also for
// programs that write files of their own beside a document).
bool AfxValidDocumentPath(const CString& path);
void AfxReportInvalidName(const CString& path);
