// The gallery's one document: not the picture (the view holds that) but the
// annotations of the picture on screen, kept in a sidecar beside it (the
// picture's path less its last four characters, then ".ovx"):
//   note        string
//   sound file  string
//   play sound  u32, 0 or 1
//   strokes     count, then each stroke with its class tag (see stroke.h)
// Every change of picture (an open, next or previous, a thumbnail pick, a
// slide of a show) writes the sidecar of the one left and reads the new
// one's; a close and Ctrl+S write it when the annotations changed. Two
// Ovira on one device may show the same picture: each write takes in what
// the other wrote meanwhile. The picture file itself is never written.
#pragma once
#include <cstdint>
#include <vector>

#include "gallery/pictures/image_list.h"
#include "gallery/pictures/stroke.h"
#include "platform/classlib/doc.h"
#include "platform/classlib/lists.h"

class CGalleryFrame;
class COviraView;

class COviraDoc : public CDocument {
    DECLARE_DYNCREATE(COviraDoc)
public:
    COviraDoc() = default;
    ~COviraDoc() override;

    // Opens the picture at `path`: the library's open (its message when the
    // file cannot be opened), the annotations swapped, the picture loaded by
    // the view, the path added to the recent files.
    BOOL OnOpenDocument(LPCWSTR path) override;
    // Whatever title the library sets, the caption is the gallery's own.
    void SetTitle(LPCWSTR title) override;
    // Nothing of the picture is read or written.
    void Serialize(CArchive& ar) override;
    // Saving the document (Ctrl+S, the library's Save As, a close) asks for
    // no name and never writes the picture: it writes the sidecar of the
    // picture on screen when the annotations changed. A close goes on after
    // a failed write (its message said so): a sidecar that cannot be written
    // must not keep the program open.
    BOOL DoSave(LPCWSTR path, BOOL bReplace = TRUE) override;
    BOOL OnSaveDocument(LPCWSTR path) override;
    BOOL SaveModified() override;

    // A stroke with the frame's pen, appended to the list (which owns it).
    CStroke* NewStroke();
    void DeleteStrokes();
    // Saves the current sidecar (when there is one), then clears everything.
    void ResetAnnotations();
    // The annotations become those of the picture at `picturePath`: the ones
    // held are written to their sidecar (ResetAnnotations), the new picture's
    // sidecar is read. The view's picture is not touched.
    void TakeAnnotationsOf(const CString& picturePath);
    // Writes the annotations to the sidecar of the picture on screen when
    // they changed since it was read or written; true when nothing needed
    // writing or the write went through.
    bool SaveChangedAnnotations();
    // False without a message when the sidecar is not there; false with the
    // library's failed-open message when it is damaged (what was read stays).
    bool LoadAnnotations(LPCWSTR sidecar);
    // Written beside and renamed into place: a failed save keeps the old file.
    // Another Ovira on the device may have written the sidecar since this one
    // read it: what that one changed is taken in first (TakeChangesOnDisk),
    // so that neither loses the strokes it drew.
    bool SaveAnnotations(LPCWSTR sidecar);
    void SerializeAnnotations(CArchive& ar);
    // The user drew, erased or edited the note: the sidecar is written when
    // the picture is left even if the one there could not be read.
    void MarkAnnotationsChanged() { m_annotationsChanged = true; }

    // The sidecar's path for a picture's.
    static CString SidecarPathOf(const CString& picturePath);

    COviraView* GetView() const;
    CGalleryFrame* GetFrame() const;

    CString m_note;
    CString m_soundFile;
    int m_playSound = 0;
    CString m_picturePath;  // the picture the annotations belong to; empty before the first
    CString m_sidecarPath;
    CObList m_strokes{10};

    void OnFileOpen();
    void OnNoteInfo();
    DECLARE_MESSAGE_MAP()

private:
    // Takes in what the sidecar on disk changed since this document read or
    // wrote it; true when it had changed.
    bool TakeChangesOnDisk(LPCWSTR sidecar);
    // A failed save's message: the folder that is gone, or the library's.
    void ReportNotSaved(LPCWSTR sidecar);

    // The sidecar's bytes as this document last read or wrote them (none:
    // there was none), the base that another process's changes are told by.
    std::vector<uint8_t> m_sidecarBytes;
    // A sidecar that is there but was not read whole is not overwritten by
    // what little was read, unless the user changed the annotations since.
    bool m_sidecarUnread = false;
    bool m_annotationsChanged = false;
};
