// The picture holder: one decoded picture as a bitmap with its size, read
// through the platform decoder a 1024-byte piece at a time, and drawn from the
// one memory device context that every holder of the program shares.
// CRotatingPicture adds drawing from an offset of the picture and turning it
// by an angle.
//
// The shared context holds one selected bitmap at a time: two threads must
// not draw through it at once (the view's lock guards it while a slide show
// runs).
#pragma once
#include "platform/classlib/dc.h"
#include "platform/imaging/imgdecmp.h"

// The context every holder draws from. It has no handle until the first
// load makes it compatible with that load's device context.
CDC& SharedMemoryDC();
// Deletes the shared context (at exit, and between tests).
void ReleaseSharedMemoryDC();

// The decoder's read callback: `parameter` is an open file's handle; up to
// `size` bytes of the file go to `buffer`. 0 at the end of the file, on a read
// error or for the invalid handle.
DWORD ReadFileCallback(LPBYTE buffer, DWORD size, LPARAM parameter);

class CPicture {
public:
    static constexpr DWORD kReadBufferBytes = 1024;

    CPicture() = default;
    virtual ~CPicture();
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;

    // Decodes the file at `path`; `dc` gives the bit depth (and, on the first
    // call, the shared context's compatibility). False, and an empty holder
    // of 0 x 0, when the file cannot be opened or decoded.
    bool LoadFromFile(CDC* dc, LPCWSTR path);
    // The same, the picture made no larger than `most` (keeping its shape):
    // for a picture only ever shown that small, which the decoder then
    // reads at that size (a large JPEG by the library's own reduction).
    bool LoadFromFile(CDC* dc, LPCWSTR path, CSize most);
    // The same from the module's resource `name` of type "IMAGE".
    bool LoadFromResource(CDC* dc, HINSTANCE module, LPCWSTR name);

    // Draws at (x, y) of dc: unstretched when cx and cy are both -1, else
    // stretched to cx x cy. A holder without a bitmap draws nothing.
    virtual bool Draw(CDC* dc, int x, int y, int cx, int cy);
    // Why the last decoding gave no picture, or only part of one.
    enum class Refusal {
        kNone,
        kTooLarge,       // too large to read, even reduced
        kUnreadable,     // not a picture, or a damaged one
        kFormatNotRead,  // a format known but not read (HEIC...): FormatName() says which
        kIncomplete,     // cut short: the bitmap holds what could be read
    };
    Refusal GetRefusal() const { return m_refusal; }
    // Whether the decoder refused the picture for its size alone: too large
    // to read, even reduced (a damaged or unknown file is not).
    bool IsTooLarge() const { return m_refusal == Refusal::kTooLarge; }
    const CString& FormatName() const { return m_formatName; }
    // For a picture not shown (or shown in part), says why in `colour`,
    // centred in `area` (at its top over a part shown) and broken into lines
    // to fit it; false, drawing nothing, for a picture shown whole or a file
    // that could not be opened.
    bool DrawRefusal(CDC* dc, const CRect& area, COLORREF colour) const;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    HBITMAP GetBitmap() const { return m_bitmap; }

protected:
    bool Decode(CDC* dc, ImageReadProc read, LPARAM parameter, CSize most);
    void Replace(HBITMAP bitmap);

    int m_height = 0;
    int m_width = 0;
    HBITMAP m_bitmap = nullptr;          // owned
    Refusal m_refusal = Refusal::kNone;  // why the last decoding gave no picture, or part of one
    CString m_formatName;                // of a format not read
};

class CRotatingPicture : public CPicture {
public:
    // Unstretched (cx = cy = -1): the bitmap's full size to (0, 0) of dc,
    // taken from (x, y) of the bitmap; otherwise as CPicture::Draw.
    bool Draw(CDC* dc, int x, int y, int cx, int cy) override;
    // Turns the picture by `angle` radians onto a white background; pi/2 is
    // a quarter turn clockwise on the screen. Whole quarter turns move the
    // pixels exactly; other angles are used in single precision. False, with
    // the holder as it was, when there is no picture or no room.
    bool Rotate(double angle);
};
