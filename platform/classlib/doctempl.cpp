/*
 * Reads a template's parts from its resource string and runs the single-document template's new
 * and open commands. The first call to OpenDocumentFile creates the one document and its frame.
 * Later calls first ask whether to save the current document, then reuse both. The document is
 * then reset with OnNewDocument or filled with OnOpenDocument, and the frame or its views are
 * updated.
 */
#include "platform/classlib/doctempl.h"

#include "platform/classlib/app.h"
#include "platform/classlib/doc.h"
#include "platform/classlib/frame.h"
#include "platform/classlib/view.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

bool AfxValidDocumentPath(const CString& path);
void AfxReportInvalidName(const CString& path);

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {}

// Splits the string at newlines: for "Notes\nNote\n\nNote files\n.nte", part 3 is "Note files" and
// part 4 is ".nte"; an index past the last newline gives an empty string.
CString CDocTemplate::GetPart(int index) const {
    CString all;
    all.LoadString(m_nIDResource);
    int start = 0;
    for (int i = 0; i < index; ++i) {
        int nl = all.Find(u'\n', start);
        if (nl < 0) return CString();
        start = nl + 1;
    }
    int end = all.Find(u'\n', start);
    return end < 0 ? all.Mid(start) : all.Mid(start, end - start);
}

CString CDocTemplate::DefaultExtension() const {
    CString ext = GetPart(4);
    // A leading dot is dropped, so ".nte" gives "nte".
    if (!ext.IsEmpty() && ext[0] == u'.') ext = ext.Mid(1);
    return ext;
}

std::u16string CDocTemplate::FilterText() const {
    CString name = GetPart(3), ext = DefaultExtension();
    // Without both a filter name and an extension there is no filter, and DoSave then passes none
    // to its dialog.
    if (name.IsEmpty() || ext.IsEmpty()) return {};
    std::u16string f(name.View());
    f.push_back(0);
    f += u"*.";
    f += ext.View();
    f.push_back(0);
    f.push_back(0);
    return f;
}

CSingleDocTemplate::~CSingleDocTemplate() { delete m_pOnlyDoc; }

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCWSTR path, BOOL bMakeVisible) {
    CString name = path ? path : u"";
    // Only a given path is checked; null asks for a new document.
    if (path && !AfxValidDocumentPath(name)) {
        AfxReportInvalidName(name);
        return nullptr;
    }
    CFrameWnd* frame = nullptr;
    bool created = false;
    if (!m_pOnlyDoc) {
        auto* doc = dynamic_cast<CDocument*>(m_pDocClass->CreateObject());
        if (!doc) return nullptr;
        doc->m_pDocTemplate = this;
        m_pOnlyDoc = doc;
        CObject* made = m_pFrameClass->CreateObject();
        frame = dynamic_cast<CFrameWnd*>(made);
        if (!frame) {
            delete made;
            return nullptr;
        }
        CCreateContext context;
        context.m_pNewViewClass = m_pViewClass;
        context.m_pCurrentDoc = doc;
        context.m_pNewDocTemplate = this;
        context.m_pCurrentFrame = frame;
        // On failure the frame has deleted itself.
        if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) return nullptr;
        CWinApp* app = AfxGetApp();
        if (app && !app->m_pMainWnd) app->m_pMainWnd = frame;
        created = true;
    } else {
        // If the user cancels at the save question, null is returned and the document and frame
        // are left untouched.
        if (!m_pOnlyDoc->SaveModified()) return nullptr;
        // The frame is found through the first view; a document with no views leaves frame null,
        // and then nothing is updated below.
        if (CView* v = m_pOnlyDoc->GetFirstView()) frame = v->GetParentFrame();
    }
    CDocument* doc = m_pOnlyDoc;
    bool ok;
    if (!path) {
        ok = doc->OnNewDocument();
        if (ok) {
            CString title = GetPart(1);
            if (title.IsEmpty()) title = u"Untitled";
            // Clears the path without adding to the recent-file list, then replaces the title with
            // the template's document name or "Untitled".
            doc->SetPathName(nullptr, FALSE);
            doc->SetTitle(title);
        }
    } else {
        ok = doc->OnOpenDocument(path);
        if (ok) {
            doc->SetPathName(path);
        } else {
            // What was there is gone (it was saved or given up first): start a new one.
            doc->OnNewDocument();
            doc->SetPathName(nullptr, FALSE);
            CString title = GetPart(1);
            doc->SetTitle(title.IsEmpty() ? CString(u"Untitled") : title);
        }
    }
    if (frame) {
        if (created) frame->InitialUpdateFrame(doc, bMakeVisible);
        else doc->UpdateAllViews(nullptr);
        frame->OnUpdateFrameTitle(TRUE);
    }
    // A failed open still returns null, though the frame now shows an empty new document.
    return ok ? doc : nullptr;
}
