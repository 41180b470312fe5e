#include "gallery/program/ovira_doc.h"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gallery/program/gallery_frame.h"
#include "gallery/dialogs/note_info_dlg.h"
#include "gallery/program/ovira_view.h"
#include "gallery/res/ids.h"
#include "platform/classlib/app.h"
#include "platform/classlib/archive.h"
#include "platform/classlib/file.h"
#include "platform/classlib/filedlg.h"
#include "platform/classlib/memfile.h"
#include "platform/classlib/safe_save.h"
#include "platform/kernel/files.h"
#include "gallery/pictures/texts.h"

IMPLEMENT_DYNCREATE(COviraDoc, CDocument)

BEGIN_MESSAGE_MAP(COviraDoc, CDocument)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
    ON_COMMAND(ID_NOTE_INFO, OnNoteInfo)
END_MESSAGE_MAP()

namespace {

constexpr int kArchiveBufferBytes = 4096;
// The largest sidecar read (some eight million stroke points): it is read
// whole, to compare it with what another Ovira may have written since.
constexpr ULONGLONG kMostSidecarBytes = ULONGLONG(64) << 20;

// The sidecar's fields in their order, written from or read into these.
void SerializeSidecar(CArchive& ar, CString& note, CString& sound, int& play, CObList& strokes) {
    if (ar.IsStoring()) {
        ar << note << sound << DWORD(play);
    } else {
        DWORD stored = 0;
        ar >> note >> sound >> stored;
        play = int(stored);
    }
    strokes.SerializeOf(ar, RUNTIME_CLASS(CStroke));
}

void DeleteAll(CObList& strokes) {
    while (!strokes.IsEmpty()) delete strokes.RemoveHead();
}

// Annotations as a sidecar's bytes hold them.
struct SidecarAnnotations {
    CString note;
    CString sound;
    int play = 0;
    CObList strokes{10};
    ~SidecarAnnotations() { DeleteAll(strokes); }
};

// False when the bytes do not read whole (what did read stays).
bool Parse(const std::vector<uint8_t>& bytes, SidecarAnnotations* out) {
    if (bytes.empty()) return true;
    CMemFile memory(bytes);
    try {
        CArchive ar(&memory, CArchive::load | CArchive::bNoFlushOnDelete, kArchiveBufferBytes);
        SerializeSidecar(ar, out->note, out->sound, out->play, out->strokes);
        ar.Close();
    } catch (const CException&) {
        return false;
    }
    return true;
}

// The whole of an open file; CFileException when it is larger than a
// sidecar is read.
std::vector<uint8_t> ReadAll(CFile& file) {
    const ULONGLONG length = file.GetLength();
    if (length > kMostSidecarBytes) throw CFileException(CFileException::invalidFile, -1, file.GetFilePath());
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!bytes.empty()) bytes.resize(file.Read(bytes.data(), UINT(bytes.size())));
    return bytes;
}

// A stroke as its record's bytes: two strokes are the same stroke when
// these are equal.
std::string KeyOf(CStroke& stroke) {
    CMemFile memory;
    {
        CArchive ar(&memory, CArchive::store);
        stroke.Serialize(ar);
        ar.Close();
    }
    return std::string(memory.Bytes().begin(), memory.Bytes().end());
}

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
    if (CGalleryFrame* frame = GetFrame()) frame->SetWindowText(OviraText(IDS_CAPTION));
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

void COviraDoc::DeleteStrokes() { DeleteAll(m_strokes); }

// Three ways: what this Ovira last read or wrote (the base), what it holds
// now (ours) and what the sidecar holds now (theirs). A field this one left
// as it was takes theirs; a stroke is kept as often as ours and theirs keep
// it between them (ours + theirs - base), so the strokes either side drew
// stay and those either side erased go. Theirs come in their order, then
// the ones only this side drew.
bool COviraDoc::TakeChangesOnDisk(LPCWSTR sidecar) {
    std::vector<uint8_t> disk;
    CFile file;
    CFileException error;
    if (file.Open(sidecar, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        try {
            disk = ReadAll(file);
            file.Close();
        } catch (const CException&) {
            file.Abort();
            return false;
        }
    } else if (error.m_cause != CFileException::fileNotFound && error.m_cause != CFileException::badPath) {
        return false;  // there but closed to us: nothing to take in
    }
    if (disk == m_sidecarBytes) return false;
    SidecarAnnotations theirs, base;
    if (!Parse(disk, &theirs)) return false;  // damaged since: ours replace it
    Parse(m_sidecarBytes, &base);             // what of it did not read counts as nothing

    if (m_note == base.note) m_note = theirs.note;
    if (m_soundFile == base.sound) m_soundFile = theirs.sound;
    if (m_playSound == base.play) m_playSound = theirs.play;

    std::map<std::string, int> keep;  // ours + theirs - base, per stroke
    std::map<std::string, std::deque<CStroke*>> ours;
    std::vector<std::pair<std::string, CStroke*>> oursInOrder;
    for (POSITION pos = base.strokes.GetHeadPosition(); pos;)
        --keep[KeyOf(*static_cast<CStroke*>(base.strokes.GetNext(pos)))];
    while (!m_strokes.IsEmpty()) {
        auto* stroke = static_cast<CStroke*>(m_strokes.RemoveHead());
        const std::string key = KeyOf(*stroke);
        ++keep[key];
        ours[key].push_back(stroke);
        oursInOrder.emplace_back(key, stroke);
    }
    std::vector<CStroke*> theirsInOrder;
    while (!theirs.strokes.IsEmpty()) theirsInOrder.push_back(static_cast<CStroke*>(theirs.strokes.RemoveHead()));
    for (CStroke* stroke : theirsInOrder) ++keep[KeyOf(*stroke)];
    // Where a stroke is on both sides, this side's object stays (the view
    // may be pointing at it).
    std::set<CStroke*> kept;
    for (CStroke* stroke : theirsInOrder) {
        const std::string key = KeyOf(*stroke);
        if (keep[key] <= 0) {
            delete stroke;
            continue;
        }
        --keep[key];
        std::deque<CStroke*>& same = ours[key];
        if (!same.empty()) {
            delete stroke;
            stroke = same.front();
            same.pop_front();
        }
        kept.insert(stroke);
        m_strokes.AddTail(stroke);
    }
    for (auto& [key, stroke] : oursInOrder) {
        if (kept.count(stroke)) continue;
        if (keep[key] > 0) {
            --keep[key];
            m_strokes.AddTail(stroke);
        } else {
            delete stroke;
        }
    }
    return true;
}

void COviraDoc::ReportNotSaved(LPCWSTR sidecar) {
    const CString path(sidecar);
    const int slash = path.ReverseFind(u'\\');
    const CString folder = slash > 0 ? path.Left(slash) : CString();
    if (!folder.IsEmpty()) {
        const DWORD attributes = GetFileAttributesW(folder);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            CString text;
            text.Format(OviraText(IDS_FOLDER_GONE), LPCWSTR(path.Mid(slash + 1)), LPCWSTR(folder));
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    ReportSaveLoadFailure(TRUE, sidecar, CString());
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
    m_sidecarBytes.clear();
    CFile file;
    CFileException error;
    if (!file.Open(sidecar, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        // Not there: no annotations. There but closed to us: not to be overwritten.
        m_sidecarUnread = error.m_cause != CFileException::fileNotFound && error.m_cause != CFileException::badPath;
        return false;
    }
    CWaitCursor wait;
    try {
        m_sidecarBytes = ReadAll(file);
        file.Close();
        CMemFile memory(m_sidecarBytes);
        CArchive ar(&memory, CArchive::load | CArchive::bNoFlushOnDelete, kArchiveBufferBytes);
        ar.m_pDocument = this;
        if (!m_sidecarBytes.empty()) SerializeAnnotations(ar);
        ar.Close();
    } catch (const CException&) {
        file.Abort();
        m_sidecarUnread = true;
        ReportSaveLoadFailure(FALSE, sidecar, CString());
        return false;
    }
    return true;
}

bool COviraDoc::SaveAnnotations(LPCWSTR sidecar) {
    const bool own = m_sidecarPath == sidecar;
    bool tookChanges = false;
    std::vector<uint8_t> written;
    try {
        SaveFileBeside(sidecar, [&](CFile& file) {
            CWaitCursor wait;
            // Read as late as can be, just before the new sidecar replaces it.
            if (own) tookChanges = TakeChangesOnDisk(sidecar);
            CMemFile memory;
            {
                CArchive ar(&memory, CArchive::store | CArchive::bNoFlushOnDelete, kArchiveBufferBytes);
                ar.m_pDocument = this;
                SerializeAnnotations(ar);
                ar.Close();
            }
            written = memory.Bytes();
            if (!written.empty()) file.Write(written.data(), UINT(written.size()));
        });
    } catch (const CException&) {
        ReportNotSaved(sidecar);
        return false;
    }
    if (own) m_sidecarBytes = std::move(written);
    if (COviraView* view = tookChanges ? GetView() : nullptr) view->Invalidate(TRUE);
    return true;
}

void COviraDoc::SerializeAnnotations(CArchive& ar) {
    SerializeSidecar(ar, m_note, m_soundFile, m_playSound, m_strokes);
}

void COviraDoc::OnFileOpen() {
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, OviraText(IDS_PICTURE_FILTER),
                    AfxGetMainWnd());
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
