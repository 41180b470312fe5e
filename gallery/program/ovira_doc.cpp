#include "gallery/program/ovira_doc.h"

#include "gallery/program/gallery_frame.h"
#include "gallery/dialogs/note_info_dlg.h"
#include "gallery/program/ovira_view.h"
#include "gallery/res/ids.h"
#include "platform/classlib/app.h"
#include "platform/classlib/archive.h"
#include "platform/classlib/file.h"
#include "platform/classlib/filedlg.h"
#include "platform/classlib/safe_save.h"

IMPLEMENT_DYNCREATE(COviraDoc, CDocument)

BEGIN_MESSAGE_MAP(COviraDoc, CDocument)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
    ON_COMMAND(ID_NOTE_INFO, OnNoteInfo)
END_MESSAGE_MAP()

namespace {

constexpr char16_t kCaption[] = u"Просмо";
constexpr int kArchiveBufferBytes = 4096;

}  // namespace

COviraDoc::~COviraDoc() { DeleteStrokes(); }

CString COviraDoc::SidecarPathOf(const CString& picturePath) {
    const int keep = picturePath.GetLength() - 4;
    return (keep > 0 ? picturePath.Left(keep) : CString()) + u".ovx";
}

COviraView* COviraDoc::GetView() const { return dynamic_cast<COviraView*>(GetFirstView()); }

CGalleryFrame* COviraDoc::GetFrame() const {
    COviraView* view = GetView();
    return view ? dynamic_cast<CGalleryFrame*>(view->GetParentFrame()) : nullptr;
}

BOOL COviraDoc::OnOpenDocument(LPCWSTR path) {
    if (!CDocument::OnOpenDocument(path)) return FALSE;
    const CString picture(path);
    TakeAnnotationsOf(picture);
    COviraView* view = GetView();
    CGalleryFrame* frame = GetFrame();
    if (view && frame && frame->m_settings.autoFit) {
        view->m_fit = true;
        frame->CheckFitButton(TRUE);
    }
    if (view && view->LoadImage(picture)) UpdateAllViews(nullptr);
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(picture);
    return TRUE;
}

void COviraDoc::SetTitle(LPCWSTR) {
    CDocument::SetTitle(u"");
    if (CGalleryFrame* frame = GetFrame()) frame->SetWindowText(kCaption);
}

void COviraDoc::Serialize(CArchive&) {}

BOOL COviraDoc::DoSave(LPCWSTR, BOOL) { return SaveChangedAnnotations(); }

BOOL COviraDoc::OnSaveDocument(LPCWSTR) { return SaveChangedAnnotations(); }

BOOL COviraDoc::SaveModified() {
    SaveChangedAnnotations();
    return TRUE;
}

void COviraDoc::TakeAnnotationsOf(const CString& picturePath) {
    ResetAnnotations();
    m_picturePath = picturePath;
    m_sidecarPath = SidecarPathOf(picturePath);
    LoadAnnotations(m_sidecarPath);
}

bool COviraDoc::SaveChangedAnnotations() {
    if (m_sidecarPath.IsEmpty() || !m_annotationsChanged) return true;
    if (!SaveAnnotations(m_sidecarPath)) return false;
    m_annotationsChanged = false;
    m_sidecarUnread = false;
    return true;
}

CStroke* COviraDoc::NewStroke() {
    CGalleryFrame* frame = GetFrame();
    const int width = frame ? frame->m_penWidth : kDefaultPenWidth;
    const int colour = frame ? frame->m_penColour : 0;
    auto* stroke = new CStroke(UINT(width), PenColors[size_t(colour)]);
    m_strokes.AddTail(stroke);
    return stroke;
}

void COviraDoc::DeleteStrokes() {
    while (!m_strokes.IsEmpty()) delete m_strokes.RemoveHead();
}

void COviraDoc::ResetAnnotations() {
    if (!m_sidecarPath.IsEmpty() && (!m_sidecarUnread || m_annotationsChanged)) SaveAnnotations(m_sidecarPath);
    DeleteStrokes();
    m_note.Empty();
    m_soundFile.Empty();
    m_playSound = 0;
    m_sidecarUnread = false;
    m_annotationsChanged = false;
}

bool COviraDoc::LoadAnnotations(LPCWSTR sidecar) {
    CFile file;
    CFileException error;
    if (!file.Open(sidecar, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        // Not there: no annotations. There but closed to us: not to be overwritten.
        m_sidecarUnread = error.m_cause != CFileException::fileNotFound && error.m_cause != CFileException::badPath;
        return false;
    }
    CWaitCursor wait;
    try {
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, kArchiveBufferBytes);
        ar.m_pDocument = this;
        if (file.GetLength() != 0) SerializeAnnotations(ar);
        ar.Close();
        file.Close();
    } catch (const CException&) {
        file.Abort();
        m_sidecarUnread = true;
        ReportSaveLoadFailure(FALSE, sidecar, CString());
        return false;
    }
    return true;
}

bool COviraDoc::SaveAnnotations(LPCWSTR sidecar) {
    bool created = false;
    try {
        SaveFileBeside(sidecar, [&](CFile& file) {
            created = true;
            CWaitCursor wait;
            CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, kArchiveBufferBytes);
            ar.m_pDocument = this;
            SerializeAnnotations(ar);
            ar.Close();
        });
    } catch (const CException&) {
        if (created)
            ReportSaveLoadFailure(TRUE, sidecar, CString());
        else
            AfxReportInvalidName(sidecar);
        return false;
    }
    return true;
}

void COviraDoc::SerializeAnnotations(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_note << m_soundFile << DWORD(m_playSound);
    } else {
        DWORD play = 0;
        ar >> m_note >> m_soundFile >> play;
        m_playSound = int(play);
    }
    m_strokes.SerializeOf(ar, RUNTIME_CLASS(CStroke));
}

void COviraDoc::OnFileOpen() {
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kPictureFilter, AfxGetMainWnd());
    if (dlg.DoModal() != IDOK) return;
    OnOpenDocument(dlg.GetPathName());
}

void COviraDoc::OnNoteInfo() {
    CNoteInfoDlg dlg(AfxGetMainWnd());
    dlg.m_playSound = m_playSound;
    dlg.m_soundFile = m_soundFile;
    dlg.m_note = m_note;
    if (dlg.DoModal() != IDOK) return;
    m_playSound = dlg.m_playSound;
    m_soundFile = dlg.m_soundFile;
    m_note = dlg.m_note;
    MarkAnnotationsChanged();
}
