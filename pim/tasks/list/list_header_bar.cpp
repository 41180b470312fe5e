/*
 * Draws a flat header strip with two menu buttons, one for the category or state filter and one
 * for the sort. A click resets the button's caption and opens a popup built from the borrowed
 * category list or from kSorts, with the current filter or sort checked. The chosen id goes to
 * Choose, which updates the captions, m_filter, m_sort and m_direction and sends kMsgHeaderChoice
 * to the parent. The bar paints its own background.
 */
#include "pim/tasks/list/list_header_bar.h"

#include <array>

#include "pim/tasks/list/task_list.h"
#include "pim/tasks/list/flat_button.h"
#include "pim/tasks/res/ids.h"
#include "platform/classlib/app.h"
#include "platform/classlib/dc.h"
#include "platform/user/menu.h"
#include "pim/tasks/store/texts.h"

namespace agendo {

BEGIN_MESSAGE_MAP(CListHeaderBar, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

constexpr DWORD kCategoryButtonStyle = 0x5000010B;  // left-aligned text
constexpr DWORD kSortButtonStyle = 0x50000E0B;      // right-aligned, vertically centred
// The sort button reaches 12 pixels further left than the category button's
// neighbour would need, so that its bold caption is not cut.
constexpr POINT kCategoryButtonAt{5, 2};
constexpr POINT kSortButtonAt{128, 2};
constexpr SIZE kCategoryButtonSize{123, 16};
constexpr SIZE kSortButtonSize{112, 16};
// Where the menus open (screen points, centred there).
constexpr POINT kCategoryMenuAt{0, 47};
constexpr POINT kSortMenuAt{220, 47};
// Category items are spaced kCategoryItemStep apart starting at kFirstCategoryItem. This is the id
// of item number kMenuCategories, and any names past it get no menu item.
constexpr UINT kLastCategoryItem = kFirstCategoryItem + kCategoryItemStep * (kMenuCategories - 1);
// A category's filter code for its menu item.
constexpr int kCategoryCodeOffset = 254;

// The sorts in menu order: the item's text is also the button's text.
struct Sort {
    int code;
    UINT text;
};
constexpr std::array<Sort, 5> kSorts = {{{kSortStatus, IDS_SORT_STATUS},
                                         {kSortPriority, IDS_SORT_PRIORITY},
                                         {kSortSubject, IDS_SORT_SUBJECT},
                                         {kSortStart, IDS_SORT_START},
                                         {kSortDue, IDS_SORT_DUE}}};

}  // namespace

CListHeaderBar::CListHeaderBar() = default;

// Only pointers to the font and the category list are kept. The list is read each time the menu
// opens or a category is chosen, so it must outlive the bar.
BOOL CListHeaderBar::Create(CWnd* parent, const RECT& rect, UINT id, HFONT font,
                            const std::vector<std::u16string>* categories) {
    m_font = font;
    m_categories = categories;
    return CWnd::Create(AfxWndClass(), u"", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int CListHeaderBar::OnCreate(LPCREATESTRUCTW lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    struct Button {
        CIconButton* button;
        UINT text;
        DWORD style;
        SIZE size;
        UINT id;
    };
    for (const Button& b :
         {Button{&m_categoryButton, IDS_CATEGORIES, kCategoryButtonStyle, kCategoryButtonSize, kCategoryButtonId},
          Button{&m_sortButton, IDS_SORT_TEXT, kSortButtonStyle, kSortButtonSize, kSortButtonId}}) {
        // Both buttons are created at the origin and placed later by OnSize. A failed create
        // returns -1, which fails the bar's own creation.
        if (!b.button->Create(Text(b.text).c_str(), b.style, CRect(0, 0, b.size.cx, b.size.cy), this, b.id)) return -1;
        MakeFlat(*b.button, IDI_MENU_ARROW, IDI_MENU_ARROW, true);
        // FALSE sets the font without a redraw.
        if (m_font) b.button->SetFont(m_font, FALSE);
    }
    return 0;
}

void CListHeaderBar::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    // The positions are fixed, so the bar's new size never moves the buttons.
    if (m_categoryButton.m_hWnd)
        m_categoryButton.MoveWindow(kCategoryButtonAt.x, kCategoryButtonAt.y, kCategoryButtonSize.cx,
                                    kCategoryButtonSize.cy);
    if (m_sortButton.m_hWnd)
        m_sortButton.MoveWindow(kSortButtonAt.x, kSortButtonAt.y, kSortButtonSize.cx, kSortButtonSize.cy);
}

std::u16string CListHeaderBar::TextOf(const CWnd& w) {
    // Before the button exists, its text reads as empty.
    if (!w.m_hWnd) return {};
    CString text;
    w.GetWindowText(text);
    return static_cast<LPCWSTR>(text);
}

void CListHeaderBar::SetCategoryText(const std::u16string& text) {
    if (m_categoryButton.m_hWnd) m_categoryButton.SetWindowText(text.c_str());
}

std::u16string CListHeaderBar::CategoryText() const { return TextOf(m_categoryButton); }
std::u16string CListHeaderBar::SortText() const { return TextOf(m_sortButton); }

// The chosen category carries the check mark, as the two states do.
std::vector<CListHeaderBar::Item> CListHeaderBar::CategoryMenu() const {
    std::vector<Item> items;
    if (m_categories) {
        UINT id = kFirstCategoryItem;
        for (const std::u16string& name : *m_categories) {
            if (id > kLastCategoryItem) break;
            // The check compares the stored filter with this item's code, id -
            // kCategoryCodeOffset, which is the same value Choose stores.
            items.push_back({id, name, m_filter == int(id) - kCategoryCodeOffset});
            id += kCategoryItemStep;
        }
    }
    // An item with id 0 stands for the separator in ShowMenu.
    items.push_back({0, {}, false});
    items.push_back({UINT(kFilterOpen), Text(IDS_FILTER_OPEN), m_filter == kFilterOpen});
    items.push_back({UINT(kFilterDone), Text(IDS_FILTER_DONE), m_filter == kFilterDone});
    return items;
}

std::vector<CListHeaderBar::Item> CListHeaderBar::SortMenu() const {
    std::vector<Item> items;
    items.reserve(kSorts.size());
    for (const Sort& s : kSorts) items.push_back({UINT(s.code), Text(s.text), m_sort == s.code});
    return items;
}

void CListHeaderBar::ShowMenu(const std::vector<Item>& items, int x, int y) {
    HMENU menu = CreatePopupMenu();
    for (const Item& item : items) {
        if (item.id == 0) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        else AppendMenuW(menu, MF_STRING | (item.checked ? MF_CHECKED : MF_UNCHECKED), item.id, item.text.c_str());
    }
    // A close waits for the menu and the choice, which is carried out on
    // this bar.
    CModalScope menuLoop;
    // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND. A dismissed
    // menu returns 0, and nothing is chosen.
    const UINT chosen = UINT(TrackPopupMenu(menu, TPM_CENTERALIGN | TPM_RETURNCMD, x, y, 0, m_hWnd, nullptr));
    DestroyMenu(menu);
    if (chosen) Choose(chosen);
}

BOOL CListHeaderBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == kCategoryButtonId && code == BN_CLICKED) {
        // The caption is reset to its plain label while the menu is open. If the menu is
        // dismissed, that plain label stays.
        SetCategoryText(Text(IDS_CATEGORIES).c_str());
        ShowMenu(CategoryMenu(), kCategoryMenuAt.x, kCategoryMenuAt.y);
        return TRUE;
    }
    if (id == kSortButtonId && code == BN_CLICKED) {
        m_sortButton.SetWindowText(Text(IDS_SORT_BUTTON).c_str());
        ShowMenu(SortMenu(), kSortMenuAt.x, kSortMenuAt.y);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

void CListHeaderBar::Choose(UINT id) {
    // Any id outside 2..kSortDue is dropped before any state changes.
    if (id < 2 || id > UINT(kSortDue)) return;
    // Choosing the sort already in use flips the direction, and the sort branch then sends the new
    // direction. Example: sorted by priority with direction 0, choosing priority again sends 1.
    // Choosing a different sort keeps the current direction.
    if (int(id) == m_sort) m_direction = m_direction ? 0 : 1;
    CWnd* frame = GetParent();
    auto tell = [frame](WPARAM code, LPARAM argument) {
        // SendMessage returns only after the parent has handled the choice, so the category name's
        // pointer passed below stays valid throughout that handling.
        if (frame) frame->SendMessage(kMsgHeaderChoice, code, argument);
    };
    if (id == UINT(kFilterOpen)) {
        SetCategoryText(Text(IDS_HEADER_OPEN).c_str());
        m_filter = kFilterOpen;
        tell(kFilterOpen, 0);
    } else if (id == UINT(kFilterDone)) {
        SetCategoryText(Text(IDS_HEADER_DONE).c_str());
        m_filter = kFilterDone;
        tell(kFilterDone, 0);
    } else if (id >= kFirstCategoryItem && id <= kLastCategoryItem &&
               (id - kFirstCategoryItem) % kCategoryItemStep == 0) {
        // Example: the third category's id is kFirstCategoryItem + 2 * kCategoryItemStep, which
        // gives position 2. An id between steps fails the modulo test and falls through to the
        // sort branch.
        const size_t position = (id - kFirstCategoryItem) / kCategoryItemStep;
        // A position past the list returns without changing the filter and without repainting.
        if (!m_categories || position >= m_categories->size()) return;
        const std::u16string name = (*m_categories)[position];
        m_filter = int(id) - kCategoryCodeOffset;
        // The category caption gets a trailing space, unlike the two state captions.
        SetCategoryText(name + u" ");
        tell(kFilterCategory, reinterpret_cast<LPARAM>(name.c_str()));
    } else {
        for (const Sort& s : kSorts) {
            if (int(id) != s.code) continue;
            m_sortButton.SetWindowText(Text(s.text).c_str());
            m_sort = s.code;
            tell(WPARAM(id), m_direction);
        }
    }
    Invalidate();
}

// Erasing is skipped because OnPaint fills the whole client area, so the class background never
// shows first.
BOOL CListHeaderBar::OnEraseBkgnd(CDC*) { return TRUE; }

// The button face, and lines along the top and the bottom edge.
void CListHeaderBar::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    dc.FillSolidRect(client.left, client.top, client.Width(), 1, GetSysColor(COLOR_BTNSHADOW));
    dc.FillSolidRect(client.left, client.bottom - 1, client.Width(), 1, GetSysColor(COLOR_BTNSHADOW));
}

}  // namespace agendo
