// Device contexts and drawing objects as small owning wrappers: a CPen,
// CBrush, CFont or CBitmap deletes its object with itself; a CPaintDC begins
// and ends painting, a CClientDC gets and releases the window's DC.
#pragma once
#include "platform/classlib/geometry.h"
#include "platform/classlib/wnd.h"
#include "platform/gdi/gdi.h"

// Holds one GDI handle and deletes it in its destructor; call Detach first to keep the object
// beyond the wrapper. Wrappers returned by CDC::SelectObject are detached before they are
// destroyed, so they do not delete.
class CGdiObject : public CObject {
public:
    CGdiObject() = default;
    ~CGdiObject() override { DeleteObject(); }
    // Null means no object; Attach refuses to replace a non-null handle.
    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL DeleteObject();
    BOOL Attach(HGDIOBJ obj);
    HGDIOBJ Detach();
    // Fills `out` with up to cb bytes describing the object through GetObjectW and returns the
    // count of bytes stored.
    int GetObject(int cb, void* out) const { return ::GetObjectW(m_hObject, cb, out); }
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // The creation result is not kept; a failed create leaves m_hObject null, which GetSafeHandle
    // shows.
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    BOOL CreatePen(int style, int width, COLORREF colour);
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    // Explicit, so a COLORREF does not turn into a brush by implicit conversion.
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
    BOOL CreateSolidBrush(COLORREF colour);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CFont : public CGdiObject {
public:
    // Replaces any font held; lfHeight is passed as GDI reads it, in logical units.
    BOOL CreateFontIndirect(const LOGFONTW* lf);
    // lfHeight in tenths of a point (screen resolution), as dialogs give sizes.
    BOOL CreatePointFontIndirect(const LOGFONTW* lf, CDC* pDC = nullptr);
    BOOL CreatePointFont(int nPointSize, LPCWSTR face, CDC* pDC = nullptr);
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBitmap : public CGdiObject {
public:
    BOOL LoadBitmap(UINT nIDResource);
    BOOL CreateCompatibleBitmap(CDC* pDC, int width, int height);
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

// Deletes its DC on destruction only when CreateCompatibleDC made it; DCs from FromHandle, Attach
// or the derived classes are left to their source.
class CDC : public CObject {
public:
    CDC() = default;
    ~CDC() override;
    HDC m_hDC = nullptr;
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    // Per-thread wrapper for a DC this object does not own; do not delete it.
    static CDC* FromHandle(HDC dc);
    BOOL Attach(HDC dc);
    HDC Detach();

    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }

    // Each returns a per-thread temporary wrapper for the previously selected object, or null if
    // selection failed; reselect it to restore the DC.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    // Raw form: no wrapper is made for the returned handle.
    HGDIOBJ SelectObject(HGDIOBJ obj) { return ::SelectObject(m_hDC, obj); }
    HGDIOBJ SelectStockObject(int index) { return ::SelectObject(m_hDC, GetStockObject(index)); }

    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    BOOL Polyline(const POINT* pts, int n) { return ::Polyline(m_hDC, pts, n); }
    BOOL Polygon(const POINT* pts, int n) { return ::Polygon(m_hDC, pts, n); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(const RECT* rc) { return ::Rectangle(m_hDC, rc->left, rc->top, rc->right, rc->bottom); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    BOOL Ellipse(const RECT* rc) { return ::Ellipse(m_hDC, rc->left, rc->top, rc->right, rc->bottom); }
    // The brush pointer must not be null; its handle converts through operator HBRUSH.
    void FillRect(const RECT* rc, CBrush* brush) { ::FillRect(m_hDC, rc, *brush); }
    void FillSolidRect(const RECT* rc, COLORREF colour);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
    // A one-pixel frame: the top and left edges in `topLeft`, the bottom and
    // right edges in `bottomRight`, inside the rectangle.
    void Draw3dRect(const RECT* rc, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    void FrameRect(const RECT* rc, CBrush* brush) { ::FrameRect(m_hDC, rc, *brush); }
    void InvertRect(const RECT* rc) { ::InvertRect(m_hDC, rc); }
    void DrawFocusRect(const RECT* rc) { ::DrawFocusRect(m_hDC, rc); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    BOOL TextOut(int x, int y, LPCWSTR text, int count);
    // Passes the length, so the whole CString is drawn, counted in UTF-16 units.
    BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text, text.GetLength()); }
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count, const int* dx = nullptr) {
        return ::ExtTextOutW(m_hDC, x, y, options, rc, text, count, dx);
    }
    int DrawText(LPCWSTR text, int count, LPRECT rc, UINT format) {
        return ::DrawTextW(m_hDC, text, count, rc, format);
    }
    int DrawText(const CString& text, LPRECT rc, UINT format) { return DrawText(text, text.GetLength(), rc, format); }
    CSize GetTextExtent(LPCWSTR text, int count) const;
    CSize GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
    BOOL GetTextMetrics(TEXTMETRICW* tm) const { return ::GetTextMetricsW(m_hDC, tm); }
    // A null source passes a null HDC, for raster operations that use no source.
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop) {
        return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, rop);
    }
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

private:
    // Set only by a successful CreateCompatibleDC and cleared by Detach and DeleteDC.
    bool m_owned = false;
};

class CPaintDC : public CDC {
public:
    // BeginPaint runs here and EndPaint in the destructor, so the object must live for the paint
    // handler's drawing.
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    // Filled by BeginPaint; rcPaint gives the area to redraw.
    PAINTSTRUCT m_ps{};

private:
    // Kept so the destructor can call EndPaint for the same window.
    HWND m_hWnd;
};

class CClientDC : public CDC {
public:
    // A null window gives the screen's DC.
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

private:
    // Kept so the destructor releases the DC to the window it came from.
    HWND m_hWnd;
};

// The wait cursor for as long as the object lives (the busy mark shows in
// the middle of the screen).
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    // Not copyable, so the saved cursor is restored once.
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore();

private:
    // The cursor current before this object was made, restored by the destructor.
    HCURSOR m_previous;
};
