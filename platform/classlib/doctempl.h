// Document templates: which document, frame and view classes a program's
// files use. The single-document template keeps one document and one frame,
// reusing both for every new or opened file.
#pragma once
#include "platform/classlib/cmdtarget.h"
#include "platform/classlib/cstring.h"

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    // nIDResource: the frame's resources, and the string
    // "window title\ndocument name\n...\nfilter name\n.ext" of that id.
    CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                 const CRuntimeClass* pViewClass);

    // Opens `path`, or makes a new document when it is null; null on failure
    // (the message already shown).
    virtual CDocument* OpenDocumentFile(LPCWSTR path, BOOL bMakeVisible = TRUE) = 0;
    // The n-th part of the template's string (0 window title, 1 document name,
    // 3 filter name, 4 extension).
    CString GetPart(int index) const;
    CString DefaultExtension() const;
    // The file dialogs' filter: "name\0*.ext\0\0".
    std::u16string FilterText() const;

protected:
    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    CString m_strDocStrings;
    int m_nUntitledCount = 0;
};

class CSingleDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CSingleDocTemplate)
public:
    using CDocTemplate::CDocTemplate;
    ~CSingleDocTemplate() override;
    CDocument* OpenDocumentFile(LPCWSTR path, BOOL bMakeVisible = TRUE) override;
    CDocument* GetDocument() const { return m_pOnlyDoc; }

private:
    CDocument* m_pOnlyDoc = nullptr;
};
