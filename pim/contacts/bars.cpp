/*
 * Paints the contacts window's two bars, each a plain visible child window drawn entirely in
 * OnPaint. CContactBar draws a raised layout button, captioned by the stored layout, and a sunken
 * search-edit box. CAbcBar draws nine three-letter tabs spread across the screen width.
 */
#include "pim/contacts/bars.h"

#include "platform/classlib/dc.h"
#include "pim/contacts/settings.h"

namespace addrix {
namespace {

// Four units per label: three letters and the terminator.
constexpr char16_t kTabLabels[9][4] = {u"#ab", u"cde", u"fgh", u"ijk", u"lmn", u"opq", u"rst", u"uvw", u"xyz"};

// The layout button's caption for each layout, 3248 upwards.
constexpr UINT kLayoutCaptions[] = {178, 179, 180, 182, 181, 183};

// A box's edge: light along the top and left, dark along the bottom and right.
void DrawBoxEdge(CDC& dc, const CRect& r, COLORREF light, COLORREF dark) {
    dc.FillSolidRect(r.left, r.top, r.Width(), 1, light);
    dc.FillSolidRect(r.left, r.top, 1, r.Height(), light);
    // Right and bottom are exclusive, so the last row and column sit at bottom - 1 and right - 1.
    dc.FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, dark);
    dc.FillSolidRect(r.right - 1, r.top, 1, r.Height(), dark);
}

}  // namespace

BEGIN_MESSAGE_MAP(CContactBar, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CContactBar::Create(CWnd* parent, const RECT& rect, UINT id) {
    return CWnd::Create(nullptr, u"", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void CContactBar::SetLayout(int layout) {
    m_layout = layout;
    // Only repaints once the window exists; before Create the layout is just stored and used at
    // the first paint.
    if (m_hWnd) Invalidate();
}

void CContactBar::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_3DLIGHT));
    // The layout button: its frame and caption.
    CRect button(0, 4, 100, 21);
    dc.FillSolidRect(&button, GetSysColor(COLOR_BTNFACE));
    DrawBoxEdge(dc, button, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW));
    CString caption;
    // Captions are indexed from kLayoutNameCompany; a layout that is not a list layout leaves the
    // caption empty.
    if (IsListLayout(m_layout)) caption.LoadString(kLayoutCaptions[m_layout - kLayoutNameCompany]);
    dc.SetBkMode(TRANSPARENT);
    dc.SelectStockObject(DEFAULT_GUI_FONT);
    CRect text = button;
    text.DeflateRect(3, 0);
    dc.DrawText(caption, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The search edit's box.
    CRect edit(104, 4, client.right - 4, 21);
    dc.FillSolidRect(&edit, RGB(255, 255, 255));
    // The colours are swapped from the button's, so the edit looks sunken rather than raised.
    DrawBoxEdge(dc, edit, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
}

BEGIN_MESSAGE_MAP(CAbcBar, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CAbcBar::Create(CWnd* parent, const RECT& rect, UINT id) {
    return CWnd::Create(nullptr, u"", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void CAbcBar::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_3DLIGHT));
    // Rounded up so the nine tabs cover the screen: a 240-pixel screen gives 240 / 9 + 1 = 27, and
    // 9 × 27 = 243.
    const int width = GetSystemMetrics(SM_CXSCREEN) / 9 + 1;
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = dc.SelectObject(&black);
    dc.MoveTo(0, client.bottom - 1);
    dc.LineTo(client.right, client.bottom - 1);
    // Eight dividers, between the nine tabs.
    for (int i = 1; i < 9; ++i) {
        dc.MoveTo(i * width, 0);
        dc.LineTo(i * width, client.bottom);
    }
    // Puts the old pen back before `black` is destroyed.
    dc.SelectObject(old);
    dc.SetBkMode(TRANSPARENT);
    // The bar's labels in the dialog font: the context's default is too wide
    // for three letters in 27 pixels.
    dc.SelectStockObject(DEFAULT_GUI_FONT);
    for (int i = 0; i < 9; ++i) {
        CRect tab(i * width, 0, (i + 1) * width, 16);
        dc.DrawText(kTabLabels[i], -1, &tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

}  // namespace addrix
