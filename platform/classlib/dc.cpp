/*
 * Backs the device-context and drawing-object wrappers with GDI calls. Handles that arrive from
 * outside, a DC passed to a handler or an object displaced by SelectObject, get per-thread
 * wrappers looked up by handle, which own nothing and are reused for the same handle on the same
 * thread. Wrappers made by Create calls own their handles: a CDC deletes a DC it created, and a
 * drawing object deletes its handle before creating another and on destruction. CPaintDC and
 * CClientDC pair the acquiring call in the constructor with the releasing one in the destructor,
 * and CWaitCursor does the same with the cursor.
 */
#include "platform/classlib/dc.h"

#include <memory>
#include <unordered_map>

#include "platform/classlib/app.h"

namespace {
// DCs handed to handlers for the length of one message (WM_ERASEBKGND,
// WM_CTLCOLOR*): they do not own the DC.
thread_local std::unordered_map<HDC, std::unique_ptr<CDC>> t_tempDCs;

// Objects selected into a DC are handed back as temporary wrappers that
// own nothing (the DC's previous object stays whoever's it was).
struct LetGo {
    void operator()(CGdiObject* o) const {
        // Detaching first leaves the CGdiObject destructor a null handle, so deleting the wrapper
        // does not delete the GDI object it pointed at.
        o->Detach();
        delete o;
    }
};
template <class T>
T* TemporaryObject(HGDIOBJ obj) {
    // One map per wrapper type per thread; an entry is made on first sight of a handle and then
    // reused, its handle rewritten each call. A null handle, which SelectObject gives on failure,
    // returns null without an entry.
    thread_local std::unordered_map<HGDIOBJ, std::unique_ptr<T, LetGo>> temps;
    if (!obj) return nullptr;
    auto& slot = temps[obj];
    if (!slot) slot.reset(new T);
    slot->m_hObject = obj;
    return slot.get();
}
}  // namespace

CDC* classlib::TemporaryDC(HDC dc) { return CDC::FromHandle(dc); }

CDC* CDC::FromHandle(HDC dc) {
    if (!dc) return nullptr;
    // The same HDC on the same thread gets the same CDC; it is made with m_owned false, so its
    // destructor leaves the DC alone.
    auto& slot = t_tempDCs[dc];
    if (!slot) {
        slot = std::make_unique<CDC>();
        slot->m_hDC = dc;
    }
    return slot.get();
}

CDC::~CDC() {
    // A DC this object made (CreateCompatibleDC) goes with it.
    if (m_hDC && m_owned) ::DeleteDC(m_hDC);
}

BOOL CDC::Attach(HDC dc) {
    // Refuses a null handle or a second handle; an attached DC is not marked owned, so the
    // destructor will not delete it.
    if (m_hDC || !dc) return FALSE;
    m_hDC = dc;
    return TRUE;
}

HDC CDC::Detach() {
    HDC dc = m_hDC;
    m_hDC = nullptr;
    // The caller takes the handle, so ownership is dropped with it.
    m_owned = false;
    return dc;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
    m_hDC = ::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr);
    // A null pDC asks GDI for a memory DC compatible with the screen; ownership is claimed only on
    // success.
    m_owned = m_hDC != nullptr;
    return m_hDC != nullptr;
}

BOOL CDC::DeleteDC() {
    if (!m_hDC) return FALSE;
    // Deletes the DC whether or not this object created it, and clears the handle even when
    // deletion fails.
    BOOL ok = ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    m_owned = false;
    return ok;
}

// The returned wrapper stands for the object selected before and is shared per thread by handle:
// reselect it to restore the DC, but do not delete it.
CPen* CDC::SelectObject(CPen* pen) { return TemporaryObject<CPen>(::SelectObject(m_hDC, pen->m_hObject)); }
CBrush* CDC::SelectObject(CBrush* brush) { return TemporaryObject<CBrush>(::SelectObject(m_hDC, brush->m_hObject)); }
CFont* CDC::SelectObject(CFont* font) { return TemporaryObject<CFont>(::SelectObject(m_hDC, font->m_hObject)); }
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return TemporaryObject<CBitmap>(::SelectObject(m_hDC, bitmap->m_hObject));
}

CPoint CDC::MoveTo(int x, int y) {
    // MoveToEx reports the previous current position, which is returned.
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old.x, old.y);
}

void CDC::FillSolidRect(const RECT* rc, COLORREF colour) {
    // A brush is made and deleted on each call, so nothing is left selected or held.
    HBRUSH b = ::CreateSolidBrush(colour);
    ::FillRect(m_hDC, rc, b);
    ::DeleteObject(b);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour) {
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, colour);
}

void CDC::Draw3dRect(const RECT* rc, COLORREF topLeft, COLORREF bottomRight) {
    Draw3dRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
    // Example x=0, y=0, cx=10, cy=5: top row x 0..8, left column y 0..3, right column x 9 for all
    // 5 rows, bottom row y 4 across all 10. The bottomRight edges run full length, so the
    // top-right and bottom-left corner pixels take that colour.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

BOOL CDC::TextOut(int x, int y, LPCWSTR text, int count) {
    // No options and no clipping rectangle; the count is in UTF-16 units.
    return ::ExtTextOutW(m_hDC, x, y, 0, nullptr, text, UINT(count), nullptr);
}

CSize CDC::GetTextExtent(LPCWSTR text, int count) const {
    SIZE s{};
    ::GetTextExtentPoint32W(m_hDC, text, count, &s);
    return CSize(s.cx, s.cy);
}

// BeginPaint fills m_ps and returns the DC; EndPaint in the destructor must get the same window
// and structure.
CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }
CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    // The DC belonged to BeginPaint; clearing it leaves the base destructor nothing to delete.
    m_hDC = nullptr;
}

// A null window gives the screen's DC, released again with a null window.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { m_hDC = ::GetDC(m_hWnd); }
CClientDC::~CClientDC() {
    ::ReleaseDC(m_hWnd, m_hDC);
    m_hDC = nullptr;
}

// ---- Drawing objects ----

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    // The handle is cleared even if deletion fails, so a second call returns FALSE.
    BOOL ok = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return ok;
}

BOOL CGdiObject::Attach(HGDIOBJ obj) {
    if (m_hObject || !obj) return FALSE;
    m_hObject = obj;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ o = m_hObject;
    m_hObject = nullptr;
    return o;
}

BOOL CPen::CreatePen(int style, int width, COLORREF colour) {
    // Any object held before is deleted first; on failure the wrapper holds null.
    DeleteObject();
    m_hObject = ::CreatePen(style, width, colour);
    return m_hObject != nullptr;
}

BOOL CBrush::CreateSolidBrush(COLORREF colour) {
    DeleteObject();
    m_hObject = ::CreateSolidBrush(colour);
    return m_hObject != nullptr;
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* lf) {
    DeleteObject();
    m_hObject = ::CreateFontIndirectW(lf);
    return m_hObject != nullptr;
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTW* lf, CDC* pDC) {
    LOGFONTW copy = *lf;
    HDC dc = pDC ? pDC->m_hDC : ::GetDC(nullptr);
    // The resolution comes from pDC, or from a screen DC fetched and released here; 0 or less
    // falls back to 96.
    int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
    if (!pDC) ::ReleaseDC(nullptr, dc);
    if (dpi <= 0) dpi = 96;
    // Tenths of a point to pixels, rounded; negative: the character height.
    long tenths = lf->lfHeight < 0 ? -long(lf->lfHeight) : long(lf->lfHeight);
    // 720 tenths of a point make an inch and 360 is half of it, for rounding: 120 tenths at 96 dpi
    // gives (11520 + 360) / 720 = 16, so lfHeight becomes -16.
    copy.lfHeight = -LONG((tenths * dpi + 360) / 720);
    return CreateFontIndirect(&copy);
}

BOOL CFont::CreatePointFont(int nPointSize, LPCWSTR face, CDC* pDC) {
    LOGFONTW lf{};
    // nPointSize goes straight into lfHeight, which CreatePointFontIndirect reads as tenths of a
    // point: 120 means 12 points.
    lf.lfHeight = nPointSize;
    lf.lfWeight = 400;
    // At most LF_FACESIZE - 1 units are copied, so the zeroed LOGFONTW keeps its terminator; a
    // null face leaves the name empty.
    for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
    return CreatePointFontIndirect(&lf, pDC);
}

BOOL CBitmap::LoadBitmap(UINT nIDResource) {
    DeleteObject();
    // Loads from the module AfxGetResourceHandle returns.
    m_hObject = ::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
    return m_hObject != nullptr;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int width, int height) {
    DeleteObject();
    m_hObject = ::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, width, height);
    return m_hObject != nullptr;
}

// ---- The wait cursor ----

CWaitCursor::CWaitCursor() : m_previous(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
// Puts back the cursor that was current when this object was made.
CWaitCursor::~CWaitCursor() { ::SetCursor(m_previous); }
// Sets the wait cursor again; m_previous is untouched, so the destructor still restores the
// original.
void CWaitCursor::Restore() { ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT)); }
