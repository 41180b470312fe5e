/*
 * Draws an owner-drawn push button whose face depends on the build. PreSubclassWindow makes the
 * button owner-drawn, so Windows calls DrawItem. DrawItem fills the face, or copies a snapshot of
 * the parent's pixels when transparent, frames a pressed non-flat button, and passes the icon and
 * caption to the tasks or contacts drawer. OnMouseMove tracks hover by taking the mouse capture
 * when the pointer enters and releasing it after it leaves; focus and capture loss repaint a
 * hovered flat button. The button owns its icons and the snapshot's context and bitmap, and the
 * destructor frees them.
 */
#include "pim/widgets/icon_button.h"

#include <algorithm>

#include "platform/classlib/app.h"
#include "platform/base/text.h"
#include "platform/classlib/dc.h"

namespace {

constexpr DWORD kAlignBit = 0x100;  // set by the left and the centre alignment styles

HICON LoadProgramIcon(UINT id) {
    // The icon is loaded from whichever module the class library finds holding icon `id`.
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(id), RT_ICON);
    return LoadIconW(module, MAKEINTRESOURCEW(id));
}

}  // namespace

BEGIN_MESSAGE_MAP(CIconButton, CButton)
    ON_WM_MOUSEMOVE()
    ON_WM_KILLFOCUS()
    ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
    ON_WM_DRAWITEM_REFLECT()
END_MESSAGE_MAP()

CIconButton::CIconButton(PimBuild build)
    : m_build(build),
      m_face(GetSysColor(COLOR_BTNFACE)),
      m_text(GetSysColor(COLOR_BTNTEXT)),
      m_hoverFace(GetSysColor(COLOR_BTNFACE)),
      m_hoverText(GetSysColor(COLOR_BTNTEXT)) {}

CIconButton::~CIconButton() {
    // The original bitmap goes back into the snapshot context first, because a bitmap still
    // selected into a context cannot be deleted.
    if (m_backDC && m_prevBitmap) SelectObject(m_backDC, m_prevBitmap);
    if (m_backBitmap) DeleteObject(m_backBitmap);
    if (m_backDC) DeleteDC(m_backDC);
    if (m_hotIcon) DestroyIcon(m_hotIcon);
    // Without a normal id both handles are one icon, so the comparison keeps it from being
    // destroyed twice.
    if (m_normalIcon && m_normalIcon != m_hotIcon) DestroyIcon(m_normalIcon);
}

void CIconButton::SetIcons(UINT hotId, UINT normalId) {
    // Old icons are freed the same way as in the destructor before new ones replace them.
    if (m_hotIcon) DestroyIcon(m_hotIcon);
    if (m_normalIcon && m_normalIcon != m_hotIcon) DestroyIcon(m_normalIcon);
    m_hotIcon = LoadProgramIcon(hotId);
    m_normalIcon = normalId ? LoadProgramIcon(normalId) : m_hotIcon;
    // Both sizes come from the build's icon size, narrowed to a byte.
    m_iconWidth = m_iconHeight = BYTE(ParamsOf(m_build).iconSize);
}

void CIconButton::SetFlat(BOOL flat) {
    m_flat = flat;
    if (m_hWnd) Invalidate();
}

void CIconButton::ShowText(BOOL show) {
    m_showText = show;
    if (m_hWnd) Invalidate();
}

void CIconButton::SetColour(COLORREF& field, COLORREF c, BOOL repaint) {
    field = c;
    if (repaint == 1 && m_hWnd) Invalidate();
}

void CIconButton::SetFaceColor(COLORREF c, BOOL repaint) { SetColour(m_face, c, repaint); }
void CIconButton::SetTextColor(COLORREF c, BOOL repaint) { SetColour(m_text, c, repaint); }
void CIconButton::SetHoverFaceColor(COLORREF c, BOOL repaint) { SetColour(m_hoverFace, c, repaint); }
void CIconButton::SetHoverTextColor(COLORREF c, BOOL repaint) { SetColour(m_hoverText, c, repaint); }
void CIconButton::ResetFaceColor(BOOL repaint) { SetColour(m_face, GetSysColor(COLOR_BTNFACE), repaint); }
void CIconButton::ResetTextColor(BOOL repaint) { SetColour(m_text, GetSysColor(COLOR_BTNTEXT), repaint); }
void CIconButton::ResetHoverFaceColor(BOOL repaint) { SetColour(m_hoverFace, GetSysColor(COLOR_BTNFACE), repaint); }
void CIconButton::ResetHoverTextColor(BOOL repaint) { SetColour(m_hoverText, GetSysColor(COLOR_BTNTEXT), repaint); }

BOOL CIconButton::PreTranslateMessage(MSG* msg) { return CButton::PreTranslateMessage(msg); }

void CIconButton::PreSubclassWindow() {
    DWORD style = GetStyle();
    if (style & BS_DEFPUSHBUTTON) m_default = TRUE;
    // The low byte of the style is kept and the button type becomes owner-draw, with a redraw; the
    // default-button flag is read before that.
    SendMessage(BM_SETSTYLE, WPARAM((style & 0xFF) | BS_OWNERDRAW), TRUE);
    CButton::PreSubclassWindow();
}

// A fast second tap arrives as a double click; it presses the button again.
LRESULT CIconButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDBLCLK) message = WM_LBUTTONDOWN;
    return CButton::DefWindowProc(message, wParam, lParam);
}

void CIconButton::OnMouseMove(UINT flags, CPoint point) {
    Default();
    // A drag that started outside the button (left button down, not hovered) changes nothing.
    if ((flags & MK_LBUTTON) && !m_hovered) return;
    if (!m_flat) return;
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    if (!owner) owner = ::GetParent(m_hWnd);
    // On the first move over the button, when a window is active and an owner or parent exists, it
    // lights up and takes the capture. This way it keeps receiving moves after the pointer leaves.
    if (::GetCapture() != m_hWnd && ::GetActiveWindow() && owner) {
        m_hovered = TRUE;
        ::SetCapture(m_hWnd);
        Invalidate();
        return;
    }
    POINT screen = point;
    ClientToScreen(&screen);
    // While captured, moves still over the button change nothing.
    if (::WindowFromPoint(screen) == m_hWnd) return;
    if (m_hovered) {
        m_hovered = FALSE;
        Invalidate();
    }
    // The capture is kept while the left button is held, so the press can still end over the
    // button.
    if (!(flags & MK_LBUTTON)) ::ReleaseCapture();
}

void CIconButton::OnKillFocus(CWnd*) {
    Default();
    if (m_flat && m_hovered) {
        m_hovered = FALSE;
        Invalidate();
    }
}

LRESULT CIconButton::OnCaptureChanged(WPARAM, LPARAM) {
    if (m_hovered) {
        ::ReleaseCapture();
        Invalidate();
    }
    return Default();
}

// The snapshot is taken at the first paint only: a moved button keeps
// showing the pixels of its first place.
void CIconButton::DrawParentBackground(HDC dc) {
    RECT client;
    GetClientRect(&client);
    int w = client.right, h = client.bottom;
    if (!m_backDC) {
        HWND parent = ::GetParent(m_hWnd);
        RECT place;
        GetWindowRect(&place);
        ::ScreenToClient(parent, reinterpret_cast<POINT*>(&place.left));
        HDC parentDC = ::GetDC(parent);
        m_backDC = CreateCompatibleDC(parentDC);
        m_backBitmap = CreateCompatibleBitmap(parentDC, w, h);
        m_prevBitmap = SelectObject(m_backDC, m_backBitmap);
        // Copies w by h pixels of the parent at the button's position into the kept bitmap.
        BitBlt(m_backDC, 0, 0, w, h, parentDC, place.left, place.top, SRCCOPY);
        ::ReleaseDC(parent, parentDC);
    }
    BitBlt(dc, 0, 0, w, h, m_backDC, 0, 0, SRCCOPY);
}

void CIconButton::DrawItem(LPDRAWITEMSTRUCT dis) {
    bool pressed = (dis->itemState & ODS_SELECTED) != 0;
    // Hover colours and the hot icon serve both while hovered and while pressed.
    bool lit = m_hovered || pressed;
    HDC dc = dis->hDC;
    const RECT& item = dis->rcItem;
    HFONT font = nullptr, oldFont = nullptr;
    if (m_build == PimBuild::Tasks) {
        LOGFONTW lf{};
        // CreatePointFontIndirect reads lfHeight in tenths of a point, so 90 gives a 9-point font.
        lf.lfHeight = 90;
        lf.lfWeight = FW_BOLD;
        lstrcpyW(lf.lfFaceName, u"System");
        CFont point;
        point.CreatePointFontIndirect(&lf, CDC::FromHandle(dc));
        // The handle is detached from the CFont so it stays valid until it is deselected and
        // deleted at the end of DrawItem.
        font = static_cast<HFONT>(point.Detach());
        oldFont = static_cast<HFONT>(SelectObject(dc, font));
    }
    if (m_transparent) {
        DrawParentBackground(dc);
    } else {
        HBRUSH face = CreateSolidBrush(lit ? m_hoverFace : m_face);
        FillRect(dc, &item, face);
        DeleteObject(face);
    }
    if (pressed && !m_flat) FrameRect(dc, &item, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ::SetTextColor(dc, lit ? m_hoverText : m_text);
    // The caption is drawn without a background, so the face or snapshot shows through.
    SetBkMode(dc, TRANSPARENT);
    if (m_build == PimBuild::Tasks) DrawTasksFace(dc, item, pressed, lit);
    else DrawContactsFace(dc, item, pressed, lit);
    if (font) {
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
}

namespace {

// The left-aligned caption is drawn 5 pixels in; its icon follows the
// caption's width, and never covers the caption's last letters (a caption
// without trailing blanks, such as "Незавершенно", would lose them).
int TasksIconLeft(HDC dc, const CString& caption, int textLeft) {
    SIZE whole{}, letters{};
    GetTextExtentPoint32W(dc, caption, caption.GetLength(), &whole);
    // Trailing blanks are dropped, so only the visible letters are measured.
    int shown = caption.GetLength();
    while (shown > 0 && caption[shown - 1] == u' ') --shown;
    GetTextExtentPoint32W(dc, caption, shown, &letters);
    constexpr int kTextInset = 5, kGap = 1;
    // Example: with whole width 60 and letters 50, max(60, 56) = 60. A caption with no trailing
    // blanks and width 50 gives max(50, 56) = 56, which puts the icon past the letters.
    return std::max<int>(whole.cx, kTextInset + letters.cx + kGap) + textLeft;
}

}  // namespace

void CIconButton::DrawTasksFace(HDC dc, const RECT& item, bool pressed, bool lit) {
    CString caption;
    if (m_showText) GetWindowText(caption);
    bool aligned = (GetStyle() & kAlignBit) != 0;
    // A pressed face shifts the icon and the caption one pixel right and down.
    int shift = pressed ? 1 : 0;
    if (m_hotIcon) {
        HICON icon = lit ? m_hotIcon : m_normalIcon;
        // With no caption the icon sits top-left. With the align bit it follows the caption.
        // Otherwise it sits 15 pixels in from the right edge.
        if (!m_showText) DrawIcon(dc, item.left, item.top, icon);
        else if (aligned) DrawIcon(dc, TasksIconLeft(dc, caption, item.left) + shift, item.top + shift, icon);
        else DrawIcon(dc, item.right - 15 + shift, item.top + shift, icon);
    }
    RECT r = item;
    OffsetRect(&r, shift, shift);
    if (aligned) {
        // DT_CALCRECT only shrinks r to the caption's size; nothing is drawn.
        DrawTextW(dc, caption, caption.GetLength(), &r, DT_SINGLELINE | DT_CALCRECT);
        int height = r.bottom - r.top;
        // Example: an item 24 high with text 14 high moves down (24−14)/2 = 5 and 5 pixels in. The
        // rect is exactly caption-wide, so DT_RIGHT starts the text there.
        OffsetRect(&r, 5, ((item.bottom - item.top) - height) / 2);
        DrawTextW(dc, caption, caption.GetLength(), &r, DT_SINGLELINE | DT_RIGHT);
    } else {
        OffsetRect(&r, 5, 0);
        // The rect's right edge ends at item.right−15+shift, exactly where the right-hand icon
        // begins. The right-aligned caption therefore stops at the icon.
        r.right -= 20;
        DrawTextW(dc, caption, caption.GetLength(), &r, DT_SINGLELINE | DT_RIGHT | DT_TOP);
    }
}

void CIconButton::DrawContactsFace(HDC dc, const RECT& item, bool pressed, bool lit) {
    CString caption;
    if (m_showText) GetWindowText(caption);
    constexpr int kIcon = 16;
    int shift = pressed ? 1 : 0;
    RECT r = item;
    if (m_hotIcon) {
        HICON icon = lit ? m_hotIcon : m_normalIcon;
        int height = item.bottom - item.top, width = item.right - item.left;
        if (!caption.IsEmpty()) {
            // Example: an item 24 high puts the 16-pixel icon 4 pixels down, 3 pixels in. The
            // caption box then starts 19 pixels in.
            DrawIcon(dc, item.left + 3 + shift, item.top + (height - kIcon) / 2 + shift, icon);
            r.left = item.left + kIcon + 3;
        } else {
            // With no caption the icon is centred both ways; for example, a 40-wide item puts it
            // 12 pixels in.
            DrawIcon(dc, item.left + (width - kIcon) / 2 + shift, item.top + (height - kIcon) / 2 + shift, icon);
        }
    }
    OffsetRect(&r, shift, shift);
    int boxHeight = r.bottom - r.top;
    RECT text = r;
    // A font given to the button (WM_SETFONT) is the caption's; else the context's.
    HFONT font = GetFont();
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    // The font is selected before measuring, so the measured size matches the drawn caption.
    DrawTextW(dc, caption, caption.GetLength(), &text, DT_SINGLELINE | DT_CALCRECT);
    // The measured caption moves 5 pixels right and is centred in the box's height.
    OffsetRect(&text, 5, (boxHeight - (text.bottom - text.top)) / 2);
    DrawTextW(dc, caption, caption.GetLength(), &text, DT_SINGLELINE | DT_LEFT);
    if (font) SelectObject(dc, oldFont);
}
