/*
 * Builds and paints the task card. The constructor copies every shown field out of the record into
 * strings and flags, so the card never reads the record again. OnCreate makes the notes label and
 * the two icon buttons, then PlaceNotes lays them out for the collapsed state; SetExpanded moves
 * the notes' top and swaps which button shows. Painting goes through DrawCard, either into an
 * off-screen bitmap made at the first WM_PAINT and then copied to the window, or straight into the
 * DC OnDraw is given. Taps on the notes or elsewhere on the card reach the parent frame as
 * kMsgOpenEditor.
 */
#include "pim/tasks/views/task_card_view.h"

#include "pim/tasks/list/ellipsize.h"
#include "pim/tasks/list/task_list.h"
#include "pim/tasks/list/flat_button.h"
#include "pim/tasks/res/ids.h"
#include "pim/tasks/views/recurrence_line.h"
#include "pim/tasks/views/view_fonts.h"
#include "platform/classlib/app.h"
#include "platform/classlib/dc.h"
#include "pim/tasks/store/texts.h"

namespace agendo {

BEGIN_MESSAGE_MAP(CTaskCardView, CView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {

constexpr DWORD kCardButtonStyle = 0x50000F0B;
constexpr int kIconSize = 16;
// Where the notes begin below the card's top, closed and opened up.
constexpr int kNotesTop = 60;
constexpr int kNotesTopExpanded = 130;
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// A year outside 1900..3000 gives an empty text, so only the caption is drawn for such a date.
// Month and day get no leading zero: month 3 is written as 3, not 03.
std::u16string DateText(const SYSTEMTIME& date) {
    if (date.wYear < 1900 || date.wYear > 3000) return {};
    const std::string text =
        std::to_string(date.wYear) + "-" + std::to_string(date.wMonth) + "-" + std::to_string(date.wDay);
    return std::u16string(text.begin(), text.end());
}

// Every icon sits on one row 5 pixels below the card's top and is drawn at 16 by 16 whatever the
// resource's own size; an icon that cannot be loaded draws nothing.
void DrawIcon(HDC dc, int x, UINT id) {
    HICON icon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id));
    if (icon) DrawIconEx(dc, x, 5, icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
}

// Left-aligned, with an ampersand drawn as itself rather than as an underline marker; the text
// wraps inside the place unless the flags add DT_SINGLELINE.
void DrawLine(HDC dc, const std::u16string& text, RECT place, UINT flags = 0) {
    DrawTextW(dc, text.c_str(), int(text.size()), &place, DT_LEFT | DT_NOPREFIX | flags);
}

// One line cut with "..." to its place's width, never clipped mid-letter.
void DrawFitted(HDC dc, const std::u16string& text, RECT place) {
    DrawLine(dc, EllipsizeText(dc, text, place.right - place.left, 0), place, DT_SINGLELINE);
}

}  // namespace

// Sensitivity 2 becomes the private flag, and any nonzero Complete, IsRecurring or ReminderSet
// sets its flag; importance is kept as its number so DrawCard can choose the icon.
CTaskCardView::CTaskCardView(const CTaskRecord& task)
    : m_subject(task.Subject),
      m_categories(task.Categories),
      m_start(DateText(task.StartDate)),
      m_due(DateText(task.DueDate)),
      m_notes(task.Body),
      m_recurrence(RecurrenceLine(task)),
      m_importance(task.Importance),
      m_private(task.Sensitivity == 2),
      m_complete(task.Complete != 0),
      m_recurring(task.IsRecurring != 0),
      m_reminder(task.ReminderSet != 0) {}

// The old bitmap is put back into the off-screen DC before the DC and the bitmap are deleted,
// because a bitmap still selected into a DC cannot be deleted.
CTaskCardView::~CTaskCardView() {
    if (m_surface) {
        SelectObject(m_surface, m_oldBitmap);
        DeleteDC(m_surface);
    }
    if (m_bitmap) DeleteObject(m_bitmap);
    if (m_white) DeleteObject(m_white);
    if (m_notesFont) DeleteObject(m_notesFont);
}

// m_place is kept because OnCreate, PlaceNotes and DrawCard measure their layout from its top,
// width and bottom, not from the client rectangle.
BOOL CTaskCardView::Create(CWnd* parent, const RECT& rect) {
    m_place = rect;
    return CView::Create(nullptr, u"", WS_CHILD | WS_VISIBLE, rect, parent, kCardViewId);
}

int CTaskCardView::OnCreate(LPCREATESTRUCTW lpcs) {
    if (CView::OnCreate(lpcs) == -1) return -1;
    if (m_notes.empty()) {
        CString hint;
        // An empty notes text is replaced by the hint from the string table, or by kNotesHint when
        // that string cannot be loaded; the hint then also becomes what Notes() returns.
        m_notes = hint.LoadString(IDS_NOTES_HINT) ? static_cast<LPCWSTR>(hint) : kNotesHint;
    }
    m_white = CreateSolidBrush(RGB(255, 255, 255));
    m_notesFont = MakeTahoma(14, FW_NORMAL);
    const int top = m_place.top, width = m_place.Width();
    // SS_NOTIFY: a tap on the notes comes to the card as STN_CLICKED.
    if (!m_notesLabel.Create(m_notes.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOTIFY,
                             CRect(0, top + kNotesTop, width, m_place.Height()), this, kCardNotesId))
        return -1;
    // The label's font is made once here and deleted in the destructor, so it lasts as long as the
    // label.
    m_notesLabel.SetFont(m_notesFont);
    struct Button {
        CIconButton* button;
        UINT id, icon;
        int y;
    };
    // Both buttons go 20 pixels in from the right edge, at 40 and 108 below the card's top;
    // PlaceNotes hides whichever one would do nothing.
    for (const Button& b : {Button{&m_expand, kCardExpand, IDI_CARD_EXPAND, top + 40},
                            Button{&m_collapse, kCardCollapse, IDI_CARD_COLLAPSE, top + 108}}) {
        if (!b.button->Create(u"Cur", kCardButtonStyle, CRect(width - 20, b.y, width - 20 + 16, b.y + 16), this, b.id))
            return -1;
        MakeFlat(*b.button, b.icon, 0, false);
        b.button->ShowWindow(SW_SHOW);
    }
    // The card starts collapsed, with the notes kNotesTop below the top and only the expand button
    // shown.
    m_expanded = false;
    PlaceNotes();
    return 0;
}

void CTaskCardView::OnDestroy() {
    if (m_notesLabel.m_hWnd) m_notesLabel.DestroyWindow();
    CView::OnDestroy();
}

// The notes take the card below their top line; the button that would do
// nothing is hidden.
void CTaskCardView::PlaceNotes() {
    const int top = m_place.top;
    const int notesTop = top + (m_expanded ? kNotesTopExpanded : kNotesTop);
    // Example: with top 20 and bottom 300, collapsed, the notes start at 80 and are 300 - 40 - 60
    // = 200 high, so they end at 280.
    m_notesLabel.MoveWindow(0, notesTop, m_place.Width(), m_place.bottom - 2 * top - (notesTop - top));
    m_expand.ShowWindow(m_expanded ? SW_HIDE : SW_SHOW);
    m_collapse.ShowWindow(m_expanded ? SW_SHOW : SW_HIDE);
    Invalidate();
}

void CTaskCardView::SetExpanded(bool expanded) {
    m_expanded = expanded;
    PlaceNotes();
}

// Clicks on the two buttons switch the layout. STN_CLICKED from the notes label asks the frame for
// the editor with wParam 1, the same request a tap on the notes makes in OnLButtonDown.
BOOL CTaskCardView::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == kCardExpand && code == BN_CLICKED) {
        SetExpanded(true);
        return TRUE;
    }
    if (id == kCardCollapse && code == BN_CLICKED) {
        SetExpanded(false);
        return TRUE;
    }
    if (id == kCardNotesId && code == STN_CLICKED) {
        if (CWnd* frame = GetParent()) frame->SendMessage(kMsgOpenEditor, 1);
        return TRUE;
    }
    return CView::OnCommand(wParam, lParam);
}

void CTaskCardView::OnLButtonDown(UINT nFlags, CPoint point) {
    CRect notes;
    m_notesLabel.GetWindowRect(&notes);
    ScreenToClient(&notes);
    // The label's screen rectangle is turned into card coordinates so that it can be tested
    // against the tap point, which is in the card's client coordinates.
    const bool onNotes = notes.PtInRect(point);
    // Asking for the editor may close the card.
    const HWND self = m_hWnd;
    if (CWnd* frame = GetParent()) frame->SendMessage(kMsgOpenEditor, onNotes ? 1 : 0);
    if (::IsWindow(self)) CView::OnLButtonDown(nFlags, point);
}

// Every child control, the notes label among them, gets black text on white and the white brush as
// its background.
HBRUSH CTaskCardView::OnCtlColor(CDC* pDC, CWnd*, UINT) {
    pDC->SetTextColor(RGB(0, 0, 0));
    pDC->SetBkColor(RGB(255, 255, 255));
    return m_white;
}

void CTaskCardView::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The off-screen DC and bitmap are made only once, at the size of the whole screen so that any
    // card fits. Later paints reuse them, and the destructor frees them.
    if (!m_surface) {
        HDC screen = ::GetDC(nullptr);
        m_surface = CreateCompatibleDC(screen);
        m_bitmap = CreateCompatibleBitmap(screen, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        ::ReleaseDC(nullptr, screen);
        m_oldBitmap = SelectObject(m_surface, m_bitmap);
    }
    DrawCard(m_surface);
    // Only the client area is copied out of the screen-sized bitmap.
    BitBlt(dc.m_hDC, 0, 0, client.Width(), client.Height(), m_surface, 0, 0, SRCCOPY);
}

void CTaskCardView::OnDraw(CDC* pDC) { DrawCard(pDC->m_hDC); }

void CTaskCardView::DrawCard(HDC dc) {
    const int top = m_place.top, width = m_place.Width();
    // The background is filled from 0 to one pixel past the width and down to m_place.bottom.
    RECT all{0, 0, width + 1, m_place.bottom};
    FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, width, 0);
    // The rule is drawn one pixel above the notes' top as PlaceNotes sets it, so it moves when the
    // card is expanded or collapsed.
    const int rule = top + (m_expanded ? kNotesTopExpanded : kNotesTop) - 1;
    MoveToEx(dc, 0, rule, nullptr);
    LineTo(dc, width, rule);
    SelectObject(dc, oldPen);
    DeleteObject(pen);

    // This font is made and deleted on every draw, unlike the notes font, which lives as long as
    // the card.
    HFONT font = MakeTahoma(15, FW_NORMAL);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    // Without a subject, a red placeholder is drawn lower, from 22, where the subject line would
    // start at 5.
    if (!m_subject.empty()) {
        DrawFitted(dc, m_subject, RECT{5, 5, 150, 42});
    } else {
        SetTextColor(dc, kRed);
        DrawLine(dc, Text(IDS_NO_SUBJECT), RECT{5, 22, 150, 42}, DT_SINGLELINE);
        SetTextColor(dc, RGB(0, 0, 0));
    }
    int y = 25;
    // A text shorter than two characters, including the empty text of a task that does not recur,
    // is not drawn and the categories stay at y 25; with a recurrence they move down to 65.
    if (m_recurrence.size() >= 2) {
        DrawLine(dc, m_recurrence, RECT{5, 25, 200, 57});
        y = 65;
    }
    // A categories text of one character or none is not shown.
    if (m_categories.size() > 1) DrawFitted(dc, Text(IDS_CARD_CATEGORIES) + m_categories, RECT{5, y, 200, y + 22});

    // Icons are laid out from right to left, starting 20 pixels in from the right edge. Each shown
    // icon moves the next one 16 pixels left, so hidden icons leave no gap.
    int x = width - 20;
    auto icon = [&](bool shown, UINT id) {
        if (!shown) return;
        DrawIcon(dc, x, id);
        x -= kIconSize;
    };
    // Importance 2 shows the high icon and 0 the low one; any other value, the default 1 included,
    // shows neither.
    icon(m_importance == 2 || m_importance == 0, m_importance == 2 ? IDI_HIGH : IDI_LOW);
    icon(m_private, IDI_CARD_PRIVATE);
    icon(m_reminder, IDI_CARD_REMINDER);
    icon(m_recurring, IDI_CARD_RECURRING);
    icon(m_complete, IDI_CARD_COMPLETE);

    // The start and due lines always go in blue at 90 and 105, whatever else is shown above them.
    SetTextColor(dc, kBlue);
    DrawLine(dc, Text(IDS_CARD_START) + m_start, RECT{5, 90, 180, 105}, DT_SINGLELINE);
    DrawLine(dc, Text(IDS_CARD_DUE) + m_due, RECT{5, 105, 180, 120}, DT_SINGLELINE);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

}  // namespace agendo
