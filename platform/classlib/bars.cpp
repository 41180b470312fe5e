/*
 * Implements the frame's bars. A control bar measures its own window and, through UpdateButtons,
 * sends each button's command through CCmdUI to a command target. The command bar wraps the
 * platform's CommandBar_ calls on a window it subclasses. The toolbar is a common toolbar window
 * filled from a TOOLBAR resource and its bitmap, so LoadToolBar must come after Create.
 */
#include "platform/classlib/bars.h"

#include <vector>

#include "platform/classlib/app.h"
#include "platform/classlib/resource_records.h"

int CControlBar::CalcHeight() const {
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    return r.bottom - r.top;
}

// Each real button gets a fresh CCmdUI with no menu and m_pOther set to this bar, so Enable and
// SetCheck reach the toolbar by command id. Passing TRUE to DoUpdate disables buttons whose
// command nobody handles. Separators, id-0 entries and any index that TB_GETBUTTON fails on are
// skipped.
void CControlBar::UpdateButtons(CCmdTarget* target) {
    int n = int(SendMessage(TB_BUTTONCOUNT));
    for (int i = 0; i < n; ++i) {
        TBBUTTON b{};
        if (!SendMessage(TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b))) continue;
        if ((b.fsStyle & TBSTYLE_SEP) || b.idCommand == 0) continue;
        CCmdUI ui;
        ui.m_nID = UINT(b.idCommand);
        ui.m_nIndex = UINT(i);
        ui.m_pOther = this;
        ui.DoUpdate(target, TRUE);
    }
}

// ---- The command bar ----

BOOL CCeCommandBar::Create(CWnd* pParentWnd, UINT nID) {
    HWND bar = CommandBar_Create(AfxGetResourceHandle(), pParentWnd ? pParentWnd->m_hWnd : nullptr, int(nID));
    if (!bar) return FALSE;
    m_dwAlign = CBRS_TOP;
    // The window comes from CommandBar_Create and is then attached by subclassing. A command bar
    // is always aligned to the top.
    return SubclassWindow(bar);
}

BOOL CCeCommandBar::InsertMenuBar(UINT nMenuID, WORD nButton) {
    return CommandBar_InsertMenubar(m_hWnd, AfxGetResourceHandle(), WORD(nMenuID), nButton);
}

int CCeCommandBar::AddBitmap(UINT nBitmapID, int nNumImages, int cx, int cy) {
    return CommandBar_AddBitmap(m_hWnd, AfxGetResourceHandle(), int(nBitmapID), nNumImages, cx, cy);
}

BOOL CCeCommandBar::AddButtons(UINT nButtons, const TBBUTTON* pButtons) {
    return CommandBar_AddButtons(m_hWnd, nButtons, pButtons);
}

BOOL CCeCommandBar::AddAdornments(DWORD dwFlags) { return CommandBar_AddAdornments(m_hWnd, dwFlags, 0); }

int CCeCommandBar::CalcHeight() const { return (GetStyle() & WS_VISIBLE) ? CommandBar_Height(m_hWnd) : 0; }

// ---- Toolbars ----

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    // CBRS_TOP and CBRS_BOTTOM are taken out of the window style and kept in m_dwAlign.
    // CCS_NOPARENTALIGN and CCS_NORESIZE leave position and size to the frame, which is why the
    // rect is empty.
    m_dwAlign = (dwStyle & CBRS_BOTTOM) ? CBRS_BOTTOM : CBRS_TOP;
    DWORD style = (dwStyle & ~(CBRS_TOP | CBRS_BOTTOM)) | WS_CHILD | CCS_NOPARENTALIGN | CCS_NORESIZE | TBSTYLE_FLAT |
                  (m_dwAlign == CBRS_BOTTOM ? CCS_BOTTOM : CCS_TOP);
    RECT r{0, 0, 0, 0};
    return CreateEx(0, TOOLBARCLASSNAMEW, u"", style, r, pParentWnd, nID);
}

BOOL CToolBar::LoadToolBar(UINT nIDResource) {
    ToolbarResource res;
    if (!LoadToolbarResource(AfxGetResourceHandle(), nIDResource, &res)) return FALSE;
    TBADDBITMAP add{AfxGetResourceHandle(), UINT_PTR(nIDResource)};
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(WORD(res.width), WORD(res.height)));
    int images = 0;
    // Only nonzero ids take an image. For ids {101, 102, 0, 103} the bitmap is added as 3 images,
    // and SetButtons then gives 101, 102 and 103 images 0, 1 and 2.
    for (UINT id : res.ids) images += id != 0;
    if (SendMessage(TB_ADDBITMAP, WPARAM(images), reinterpret_cast<LPARAM>(&add)) < 0) return FALSE;
    return SetButtons(res.ids.data(), int(res.ids.size()));
}

BOOL CToolBar::SetButtons(const UINT* ids, int count) {
    std::vector<TBBUTTON> buttons;
    int image = 0;
    for (int i = 0; i < count; ++i) {
        TBBUTTON b{};
        if (ids[i] == 0) {
            b.fsStyle = TBSTYLE_SEP;
            // For a separator the toolbar reads iBitmap as a width, not an image index, so `image`
            // is not advanced.
            b.iBitmap = 6;
        } else {
            b.iBitmap = image++;
            b.idCommand = int(ids[i]);
            b.fsState = TBSTATE_ENABLED;
            b.fsStyle = TBSTYLE_BUTTON;
        }
        buttons.push_back(b);
    }
    // The struct size is set before TB_ADDBUTTONS. The new buttons are appended after any the
    // toolbar already holds.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    return BOOL(SendMessage(TB_ADDBUTTONS, WPARAM(buttons.size()), reinterpret_cast<LPARAM>(buttons.data())));
}

int CToolBar::CalcHeight() const {
    if (!(GetStyle() & WS_VISIBLE)) return 0;
    RECT r{};
    int n = int(SendMessage(TB_BUTTONCOUNT));
    int height = 0;
    for (int i = 0; i < n; ++i)
        if (SendMessage(TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r)))
            height = std::max<int>(height, r.bottom);
    // The height is the lowest button bottom plus 2. When there are no buttons, or no rect is
    // returned, a fixed 24 is used.
    return height ? height + 2 : 24;
}
