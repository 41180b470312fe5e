/*
 * Builds the category picker and keeps two lists in step: the list control's rows and m_all, the
 * names as last read or written. OnCreate fills both from readList and ticks each row whose name
 * appears in the item's text, split at the build's separator. Tab strip notifications switch
 * between select and edit mode through SetMode. Messages from the bar reach Add and
 * DeleteSelected, and each of them writes m_all through writeList. OnDestroy joins the ticked rows
 * and hands them to writeItem before it destroys the children.
 */
#include "pim/widgets/category_picker.h"

#include <algorithm>

#include "platform/classlib/app.h"
#include "platform/classlib/dc.h"
#include "platform/controls/listview.h"

BEGIN_MESSAGE_MAP(CCategoryPicker, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(kCategoryBarMsg, OnBarMessage)
END_MESSAGE_MAP()

namespace {

constexpr DWORD kSelectExStyle = LVS_EX_CHECKBOXES | LVS_EX_TRACKSELECT | LVS_EX_FULLROWSELECT;  // 0x2C

// Only the space counts as a blank; tabs and other white space are kept.
bool IsBlank(char16_t c) { return c == u' '; }

}  // namespace

// With no separator, a non-empty text comes back whole as a single name.
std::vector<std::u16string> SplitAtSeparator(std::u16string_view text, std::u16string_view separator) {
    std::vector<std::u16string> names;
    if (text.empty() || separator.empty()) {
        if (!text.empty()) names.emplace_back(text);
        return names;
    }
    size_t from = 0;
    // Example: "a;b;" split at ";" gives "a", "b" and an empty last name, because the rest after
    // the final separator is always added.
    for (size_t at = text.find(separator); at != std::u16string_view::npos; at = text.find(separator, from)) {
        names.emplace_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    names.emplace_back(text.substr(from));
    return names;
}

std::u16string TrimAndCutCategoryName(std::u16string_view name) {
    while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    // Trimming comes before cutting: "  Home, Work " gives "Home", but " Home ,x" gives "Home "
    // with its blank kept.
    name = name.substr(0, name.find(u','));
    name = name.substr(0, name.find(u';'));
    return std::u16string(name);
}

CCategoryPicker::CCategoryPicker(PimBuild build, CategoryLinks links)
    : m_build(build), m_links(std::move(links)), m_bar(build) {}

CCategoryPicker::~CCategoryPicker() {
    if (m_hWnd) DestroyWindow();
}

BOOL CCategoryPicker::Create(CWnd* parent, const RECT& rect, UINT id) {
    return CWnd::Create(AfxWndClass(), u"", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int CCategoryPicker::OnCreate(LPCREATESTRUCTW lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    const PickerBuildParams& p = Params();
    // The list is first made 240 wide, from the build's listCreateTop down to 253; SetMode and
    // OnSize later stretch it to the screen width.
    if (!m_list.Create(p.listStyle, CRect(0, p.listCreateTop, 240, 253), this, p.listId)) return -1;
    m_list.SetExtendedStyle(kSelectExStyle);
    m_list.InsertColumn(0, u"", LVCFMT_LEFT, p.columnWidth);

    if (m_links.readItem) m_ticked = SplitAtSeparator(m_links.readItem(), p.separator);
    if (m_links.readList) m_all = m_links.readList();
    // Ticks follow exact name matches. A ticked name that is not in the list of all names gets no
    // row, so OnDestroy, which writes only checked rows, does not write it back.
    for (const std::u16string& name : m_all) {
        const int row = m_list.InsertItem(m_list.GetItemCount(), name.c_str());
        if (std::find(m_ticked.begin(), m_ticked.end(), name) != m_ticked.end()) m_list.SetCheck(row, TRUE);
    }

    if (!m_tabs.Create(WS_CHILD | WS_VISIBLE | 2, CRect(0, 253, 240, 270), this, kTabStripId)) return -1;
    m_tabs.AddTab(0, p.selectTabIcon);
    m_tabs.AddTab(1, p.editTabIcon);
    m_tabs.SetCurSel(0);

    if (!m_bar.Create(this)) return -1;
    CRect bar;
    m_bar.GetWindowRect(&bar);
    CRect client;
    GetClientRect(&client);
    // The bar keeps its template's height and spans the picker's width one pixel down, below the
    // black line OnPaint draws. It stays hidden until edit mode.
    m_bar.MoveWindow(0, 1, client.Width(), bar.Height());
    m_bar.ShowWindow(SW_HIDE);
    // The bar's dialog gave its entry the focus; the list holds it instead.
    if (::IsChild(m_bar.m_hWnd, ::GetFocus())) m_list.SetFocus();
    m_mode = kSelectMode;
    return 0;
}

std::u16string CCategoryPicker::TickedText() const {
    std::u16string text;
    bool first = true;
    // The text is empty before the list exists or after it is gone.
    const int rows = m_list.m_hWnd ? m_list.GetItemCount() : 0;
    for (int row = 0; row < rows; ++row) {
        if (!m_list.GetCheck(row)) continue;
        const CString name = m_list.GetItemText(row, 0);
        if (!first) text += Params().separator;
        first = false;
        text += static_cast<LPCWSTR>(name);
    }
    return text;
}

// The item's categories are written once, before the list they are read
// from goes with the picker's children.
void CCategoryPicker::OnDestroy() {
    // An empty ticked text is written as well, which leaves the item with no categories.
    if (!m_written) {
        m_written = true;
        m_ticked.clear();
        const std::u16string text = TickedText();
        if (m_links.writeItem) m_links.writeItem(text);
    }
    if (m_tabs.m_hWnd) m_tabs.DestroyWindow();
    if (m_bar.m_hWnd) m_bar.DestroyWindow();
    if (m_list.m_hWnd) m_list.DestroyWindow();
    m_all.clear();
    CWnd::OnDestroy();
}

void CCategoryPicker::SetMode(Mode mode) {
    const PickerBuildParams& p = Params();
    m_mode = mode;
    CRect client;
    GetClientRect(&client);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    if (mode == kSelectMode) {
        m_list.SetExtendedStyle(kSelectExStyle);
        // Select mode uses selectTop and selectGap and edit mode uses editTop and editGap; in both
        // the list takes the full screen width, not the client width.
        m_list.MoveWindow(0, p.selectTop, width, client.Height() - p.selectGap);
        m_bar.ShowWindow(SW_HIDE);
    } else {
        m_list.SetExtendedStyle(p.editModeExStyle);
        m_list.MoveWindow(0, p.editTop, width, client.Height() - p.editGap);
        m_bar.ShowWindow(SW_SHOW);
    }
    if (m_tabs.m_hWnd) m_tabs.MoveWindow(0, client.Height() - p.tabHeight, width, p.tabHeight);
}

BOOL CCategoryPicker::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
    // Only tab strip notifications switch mode, wParam 0 to select and 1 to edit; every
    // notification still goes on to the base handler.
    if (hdr && hdr->hwndFrom == m_tabs.m_hWnd) {
        if (wParam == 0) SetMode(kSelectMode);
        if (wParam == 1) SetMode(kEditMode);
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

void CCategoryPicker::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    // Sizes that arrive before both children exist, as during creation, are ignored.
    if (!m_list.m_hWnd || !m_tabs.m_hWnd) return;
    const PickerBuildParams& p = Params();
    int top = 0;
    if (m_mode == kEditMode) {
        CRect bar;
        m_bar.GetWindowRect(&bar);
        // In edit mode the list starts below the bar, at editTopOnSize when the build sets one and
        // otherwise at the bar's own height.
        top = p.editTopOnSize ? p.editTopOnSize : bar.Height();
    }
    const int width = GetSystemMetrics(SM_CXSCREEN);
    // Example: cy 270, tabHeight 17 and top 30 give a list 223 high, with the tabs at 253.
    m_list.MoveWindow(0, top, width, cy - p.tabHeight - top);
    m_tabs.MoveWindow(0, cy - p.tabHeight, width, p.tabHeight);
}

void CCategoryPicker::OnPaint() {
    CPaintDC dc(this);
    // Draws a one-pixel black line across the picker's top.
    dc.FillSolidRect(0, 0, GetSystemMetrics(SM_CXSCREEN), 1, RGB(0, 0, 0));
}

BOOL CCategoryPicker::OnEraseBkgnd(CDC* pDC) {
    // Paints a white rectangle the size of the screen; drawing is clipped to the window.
    pDC->FillSolidRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), RGB(255, 255, 255));
    return TRUE;
}

// wParam 1 adds the name lParam points to, copied before use, and 0 deletes the selected rows;
// other values do nothing.
LRESULT CCategoryPicker::OnBarMessage(WPARAM add, LPARAM name) {
    if (add == 1) {
        const LPCWSTR text = reinterpret_cast<LPCWSTR>(name);
        if (text) Add(text);
    } else if (add == 0) {
        DeleteSelected();
    }
    return 0;
}

// A text from the build parameters is shown when there is one; otherwise the string resource id is
// used.
void CCategoryPicker::ShowMessage(const char16_t* text, UINT stringId) {
    if (text) AfxMessageBox(text, MB_OK);
    else AfxMessageBox(stringId, MB_OK);
}

void CCategoryPicker::Add(std::u16string name) {
    const PickerBuildParams& p = Params();
    // An empty name is ignored without a sound, while a name that trims or cuts down to nothing
    // beeps.
    if (name.empty()) return;
    if (p.trimAndCut) {
        name = TrimAndCutCategoryName(name);
        if (name.empty()) {
            MessageBeep(UINT(-1));
            return;
        }
    }
    // Exact comparison: a name in another letter case is another name.
    if (std::find(m_all.begin(), m_all.end(), name) != m_all.end()) {
        ShowMessage(p.duplicateText, p.duplicateStringId);
        return;
    }
    // The new row is added unticked at the end, in the same order as m_all.
    m_list.InsertItem(m_list.GetItemCount(), name.c_str());
    m_all.push_back(name);
    if (m_links.writeList) m_links.writeList(m_all);
}

// Every selected row goes: after a deletion the row that took its place is
// looked at too.
void CCategoryPicker::DeleteSelected() {
    const PickerBuildParams& p = Params();
    int row = 0;
    while (row < m_list.GetItemCount()) {
        if (!(m_list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)) {
            ++row;
            continue;
        }
        const CString name = m_list.GetItemText(row, 0);
        // A row name that is not in m_all stops the loop with a message and returns before
        // writeList is called.
        const auto at = std::find(m_all.begin(), m_all.end(), std::u16string_view(static_cast<LPCWSTR>(name)));
        if (at == m_all.end()) {
            ShowMessage(p.missingText, p.missingStringId);
            return;
        }
        m_all.erase(at);
        m_list.DeleteItem(row);
    }
    if (m_links.writeList) m_links.writeList(m_all);
}
