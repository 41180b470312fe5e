/*
 * Draws and runs the today screen's frame: a header with the date and time, then four boxes for
 * the owner, appointments, messages and tasks. OnCreate reads the owner, opens the object model
 * counter, loads three pictures into memory contexts and starts two timers. The one-second timer
 * repaints the time; the four-second one recounts appointments, tasks, the owner and mail,
 * invalidating only the boxes whose values changed. OnPaint lays out the boxes from the frame's
 * size and draws the pictures or panels, the titles, the owner lines and the counts, while taps
 * and command-bar buttons start the handheld's programs.
 */
#include "pim/companions/dayfold/main_frame.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "pim/companions/dayfold/dayfold_ids.h"
#include "platform/base/text.h"
#include "platform/classlib/app.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/process.h"
#include "platform/shell/shell.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_TIMER()
    ON_MESSAGE_EXTERNAL(WM_USER + 101, OnRepaint)
    ON_COMMAND(ID_APP_EXIT, OnExit)
    ON_COMMAND(ID_SETTINGS, OnSettings)
    ON_COMMAND(ID_CALENDAR, OnCalendar)
    ON_COMMAND(ID_INBOX, OnInbox)
    ON_COMMAND(ID_TASKS, OnTasks)
    ON_COMMAND(ID_CONTACTS, OnContacts)
    ON_COMMAND(ID_NOTES, OnNotes)
END_MESSAGE_MAP()

namespace {

// String `id` of Dayfold's resources in the interface language.
CString Text(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// Separate ids, so OnTimer can tell the clock's tick from the recount.
constexpr UINT_PTR kCountTimer = 1, kClockTimer = 2;
constexpr UINT kCountMs = 4000, kClockMs = 1000;
constexpr int kOwnerCut = 10;  // characters shown of an owner field before "..."
constexpr COLORREF kTitleColour = RGB(50, 100, 100);
constexpr char16_t kNotifyProgram[] = u"OSKA_VEL_RUM_QUORVANT.exe";
constexpr char16_t kNotifyArguments[] = u"Tasks Notify";

// Starts a program by its fixed handheld path; nothing is said when it cannot start.
void Start(const char16_t* path, const std::u16string& arguments = {}) {
    PROCESS_INFORMATION info{};
    // Arguments are passed as the command line only when they are not empty.
    if (!CreateProcessW(path, arguments.empty() ? nullptr : arguments.c_str(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, nullptr, &info))
        return;
    // Both handles of the started process are closed at once; it is never waited for.
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
}

void StartApplet(int applet) {
    // For example, applet 4 gives the arguments "cplmain.cpl,4,0".
    Start(u"\\Windows\\ctlpnl.exe", u"cplmain.cpl," + Utf8ToUtf16(std::to_string(applet)) + u",0");
}

int MinuteNow() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    // Minutes since midnight, so 13:30 gives 810; it is compared only for equality, to notice a
    // new minute.
    return t.wHour * 60 + t.wMinute;
}

// The boxes, computed from the frame's width and height.
struct Box {
    CRect rect;
    UINT icon;
    UINT title;
};

// Index 0 is the owner, 1 the calendar, 2 the inbox and 3 the tasks. For a 240 by 320 frame this
// gives owner 16..115 by 114..196, calendar 131..230 on the same rows, and inbox and tasks on rows
// 231..309.
void Boxes(int w, int h, Box out[4]) {
    out[0] = {CRect(16, 114, (w - 10) / 2, (h - 95) / 2 + 84), IDI_OWNER, IDS_BOX_OWNER};
    out[1] = {CRect((w + 10) / 2 + 6, 114, w - 10, (h - 95) / 2 + 84), IDI_CALENDAR, IDS_BOX_CALENDAR};
    out[2] = {CRect(16, (h - 85) / 2 + 114, (w - 10) / 2, h - 11), IDI_INBOX, IDS_BOX_INBOX};
    out[3] = {CRect((w + 10) / 2 + 6, (h - 85) / 2 + 114, w - 10, h - 11), IDI_TASKS, IDS_BOX_TASKS};
}

// The handheld's screen, whose boxes the boxes' picture shows.
constexpr int kHandheldWidth = 240, kHandheldHeight = 320;

// The boxes' picture drawn for boxes of another size: its background, and
// for each box a title strip above a framed panel, in the picture's colours
// and with its edges (res/pictures.py draws the picture the same way).
void PaintPanels(CDC& dc, const CRect& area, const Box boxes[4]) {
    const COLORREF background = RGB(232, 240, 236), edge = RGB(150, 180, 170), strip = RGB(215, 230, 225),
                   panel = RGB(250, 252, 248);
    dc.FillSolidRect(&area, background);
    auto fill = [&](int left, int top, int right, int bottom, COLORREF colour) {
        dc.FillSolidRect(left, top, right - left, bottom - top, colour);
    };
    for (int i = 0; i < 4; ++i) {
        const CRect& b = boxes[i].rect;
        fill(b.left - 6, b.top - 22, b.right + 2, b.top - 21, edge);
        fill(b.left - 6, b.top - 21, b.right + 2, b.top, strip);
        fill(b.left - 6, b.top, b.right + 2, b.bottom + 2, edge);
        fill(b.left - 5, b.top, b.right + 1, b.bottom + 1, panel);
    }
}

// The part of the frame a box's counts or lines are drawn in, its icons
// included.
CRect BoxArea(const CWnd& frame, int box) {
    // Sized from the window rect as OnPaint does, so the invalidated area matches where the box
    // was drawn.
    CRect r;
    frame.GetWindowRect(&r);
    Box boxes[4];
    Boxes(r.Width(), r.Height(), boxes);
    CRect area = boxes[box].rect;
    area.InflateRect(6, 4);
    return area;
}

// The counts of one box, in the plain face (selected in `dc`) when every
// line fits the box; one size smaller at a time, down to kSmallestCounts,
// while a line would not (ten thousand items do not at the plain size); a
// line too wide even then ends in "...".
constexpr int kSmallestCounts = 8;  // pixels
void DrawCounts(CDC& dc, const CString& text, CRect box) {
    // The caller's selected font is remembered and put back at the end, so the caller's own later
    // SelectObject still restores its font.
    const HGDIOBJ plain = ::GetCurrentObject(dc.m_hDC, OBJ_FONT);
    LOGFONTW lf{};
    ::GetObjectW(plain, sizeof lf, &lf);
    const auto widest = [&] {
        CRect need = box;
        dc.DrawText(text, -1, &need, DT_CALCRECT | DT_LEFT | DT_TOP | DT_NOPREFIX);
        return need.Width();
    };
    // Two fonts in turn: the one deleted is never the one selected.
    CFont smaller[2];
    int slot = 0;
    // Starts one pixel below the plain height and stops at kSmallestCounts or once the widest line
    // fits; a 13-pixel face tries 12, 11 and so on down to 8. Each pass measures with the font the
    // previous pass selected.
    for (int height = std::abs(lf.lfHeight) - 1; height >= kSmallestCounts && widest() > box.Width();
         --height, slot ^= 1) {
        lf.lfHeight = -height;
        // The slot reused is the one selected two passes back and since replaced, so the font
        // selected now is never the one deleted.
        smaller[slot].DeleteObject();
        smaller[slot].CreateFontIndirect(&lf);
        ::SelectObject(dc.m_hDC, smaller[slot].m_hObject);
    }
    dc.DrawText(text, -1, &box, DT_LEFT | DT_TOP | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::SelectObject(dc.m_hDC, plain);
}

void DrawIconAt(CDC& dc, UINT id, int x, int y) {
    // Each icon is loaded from the resource module and destroyed after drawing; an id that does
    // not load draws nothing.
    HICON icon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id));
    if (!icon) return;
    dc.DrawIcon(x, y, icon);
    DestroyIcon(icon);
}

// Registers the wake-up notification once: a start finding it there keeps it.
void RegisterWakeUp() {
    // A registration matches when it is the program, one space, then the arguments.
    const std::u16string wanted = std::u16string(kNotifyProgram) + u" " + kNotifyArguments;
    for (const std::u16string& registered : RegisteredNotifications(NOTIFICATION_EVENT_WAKEUP))
        if (registered == wanted) return;
    // Kept in locals so that the trigger's pointers stay valid through the call.
    std::u16string program = kNotifyProgram, arguments = kNotifyArguments;
    CE_NOTIFICATION_TRIGGER trigger{};
    trigger.dwSize = 52;
    trigger.dwType = CNT_EVENT;
    trigger.dwEvent = NOTIFICATION_EVENT_WAKEUP;
    trigger.lpszApplication = program.data();
    trigger.lpszArguments = arguments.data();
    CeSetUserNotificationEx(nullptr, &trigger, nullptr);
}

}  // namespace

// Tap zones in fixed coordinates, indexed as OnLButtonDown's cases: the four boxes in Boxes order,
// then a strip over the date line in the header.
CMainFrame::CMainFrame() {
    m_zones.Add(CRect(6, 69, 117, 166));
    m_zones.Add(CRect(123, 69, 233, 166));
    m_zones.Add(CRect(6, 172, 117, 266));
    m_zones.Add(CRect(123, 172, 233, 266));
    m_zones.Add(CRect(100, 25, 230, 43));
}

CMainFrame::~CMainFrame() {
    // Each memory context gets back the object it had before its picture was selected. A picture
    // that never loaded left its old null and is skipped.
    if (m_oldBoxes) m_boxesDC.SelectObject(m_oldBoxes);
    if (m_oldHeader) m_headerDC.SelectObject(m_oldHeader);
    if (m_oldSpare) m_spareDC.SelectObject(m_oldSpare);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTW& cs) {
    if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
    // The frame is registered under its own class name, with the main frame's resources.
    return AfxUseFrameClass(cs, u"YORVO_TODAY", IDR_MAINFRAME);
}

int CMainFrame::OnCreate(LPCREATESTRUCTW lpcs) {
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    RegisterWakeUp();
    SetWindowText(Text(IDS_TITLE));
    HINSTANCE resources = AfxGetResourceHandle();
    SetIcon(::LoadIconW(resources, MAKEINTRESOURCEW(IDR_MAINFRAME)), TRUE);
    SetIcon(::LoadIconW(resources, MAKEINTRESOURCEW(IDI_SMALL)), FALSE);
    // Without a command bar the frame still opens, only without buttons.
    if (m_commandBar.Create(this)) {
        // Six images, one for each button after the separator, indexed 0 to 5.
        m_commandBar.AddBitmap(IDB_COMMANDS, 6);
        const TBBUTTON buttons[] = {
            {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, 0, 0},
            {0, ID_SETTINGS, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0},
            {1, ID_CALENDAR, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0},
            {2, ID_INBOX, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0},
            {3, ID_TASKS, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0},
            {4, ID_CONTACTS, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0},
            {5, ID_NOTES, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0},
        };
        m_commandBar.AddButtons(UINT(std::size(buttons)), buttons);
        m_commandBar.AddAdornments();
    }
    // The starting minute, so the first clock tick redraws only part of the date line.
    m_minute = MinuteNow();
    ReadOwnerAtStart();
    // Made after the window exists, since the counter takes the frame's handle.
    m_counter = std::make_unique<dayfold::CPimCounter>(m_hWnd);
    m_counter->Count();
    struct Picture {
        CDC& dc;
        CBitmap& bitmap;
        HGDIOBJ& old;
        UINT id;
    } pictures[] = {{m_boxesDC, m_boxes, m_oldBoxes, IDB_BOXES},
                    {m_headerDC, m_header, m_oldHeader, IDB_HEADER},
                    {m_spareDC, m_spare, m_oldSpare, IDB_SPARE}};
    for (Picture& p : pictures) {
        p.dc.CreateCompatibleDC(nullptr);
        if (p.bitmap.LoadBitmap(p.id)) p.old = p.dc.SelectObject(p.bitmap.m_hObject);
    }
    // The first counts, the baseline OnTimer compares each recount against.
    m_appointments = m_counter->m_appointments;
    m_todayAppointments = m_counter->m_todayAppointments;
    m_tasks = m_counter->m_tasks;
    m_activeTasks = m_counter->m_activeTasks;
    SetTimer(kCountTimer, kCountMs);
    SetTimer(kClockTimer, kClockMs);
    // false: nothing is invalidated at creation, and the first paint shows these counts.
    CountMail(false);
    return 0;
}

void CMainFrame::ReadOwnerAtStart() {
    // Only an unreadable owner brings a box and the IDS_INPUT_OWNER text as its first line.
    // m_ownerSeen keeps an uncut copy, since OnPaint cuts m_owner in place.
    if (dayfold::ReadOwner(&m_owner) == dayfold::OwnerRead::kUnreadable) {
        CModalScope box;  // a close waits for the answer
        MessageBoxW(nullptr, Text(IDS_OWNER_UNAVAILABLE), u"", MB_OK);
        m_owner = {LPCWSTR(Text(IDS_INPUT_OWNER)), u"", u"", u""};
    }
    m_ownerSeen = m_owner;
}

void CMainFrame::CountMail(bool invalidate) {
    // A fresh counter for each look, so the store is opened and closed every time.
    dayfold::CMailCounter mail;
    mail.Count();
    // Only the messages box is invalidated, and only when either count changed.
    if (invalidate && (mail.m_inbox != m_inbox || mail.m_outbox != m_outbox)) {
        CRect box = BoxArea(*this, 2);
        InvalidateRect(&box, FALSE);
    }
    m_inbox = mail.m_inbox;
    m_outbox = mail.m_outbox;
}

void CMainFrame::OnPaint() {
    CPaintDC dc(this);
    CRect frame;
    GetWindowRect(&frame);
    const int w = frame.Width(), h = frame.Height();
    // The header line and picture span the screen's width, while the boxes follow the frame's
    // size.
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    dc.MoveTo(0, 24);
    dc.LineTo(std::max(240, screenWidth), 24);
    ::StretchBlt(dc.m_hDC, 0, 25, screenWidth, 59, m_headerDC.m_hDC, 0, 0, 240, 59, SRCCOPY);
    Box boxes[4];
    Boxes(w, h, boxes);
    // On a 240 by 320 screen the boxes' picture is stretched into place; any other screen gets
    // panels painted to the computed boxes.
    if (screenWidth == kHandheldWidth && GetSystemMetrics(SM_CYSCREEN) == kHandheldHeight)
        ::StretchBlt(dc.m_hDC, 0, 84, screenWidth, h - 85, m_boxesDC.m_hDC, 0, 0, 238, 208, SRCCOPY);
    else PaintPanels(dc, CRect(0, 84, screenWidth, h - 1), boxes);
    dc.SetBkMode(TRANSPARENT);
    LOGFONTW lf{};
    lf.lfHeight = 14;
    lf.lfWeight = 900;
    std::u16string(u"Time New Roman").copy(lf.lfFaceName, LF_FACESIZE - 1);
    CFont bold;
    bold.CreateFontIndirect(&lf);
    // The bold face is selected only for the titles and is put back before the rest is drawn.
    CFont* oldFont = dc.SelectObject(&bold);
    dc.SetTextColor(kTitleColour);
    for (const Box& b : boxes) {
        DrawIconAt(dc, b.icon, b.rect.left - 5, b.rect.top - 21);
        CRect title(b.rect.left + 15, b.rect.top - 21, b.rect.right, b.rect.top);
        dc.DrawText(Text(b.title), -1, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    dc.SelectObject(oldFont);
    // The rest in the dialogs' plain face: the counts' lines fit their boxes.
    HGDIOBJ plain = dc.SelectObject(GetStockObject(DEFAULT_GUI_FONT));

    SYSTEMTIME now;
    GetLocalTime(&now);
    // The buffers bound the formatted date and time to 64 and 32 characters.
    WCHAR date[64] = {}, time[32] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 64);
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, nullptr, time, 32);
    const std::u16string dateLine = std::u16string(date) + u" " + time;
    dc.SetTextColor(RGB(255, 255, 255));
    // The date and time sit right-aligned in the header strip, the area the clock timer
    // invalidates.
    CRect dateRect(10, 26, w - 10, 44);
    dc.DrawText(dateLine.c_str(), -1, &dateRect, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.SetTextColor(RGB(0, 0, 0));

    // Owner lines: a field longer than kOwnerCut is cut, the shown text itself replaced.
    for (std::u16string& field : m_owner)
        if (field.size() > size_t(kOwnerCut)) field = field.substr(0, kOwnerCut) + u"...";
    // The second line drops its trailing blanks.
    while (!m_owner[1].empty() && m_owner[1].back() == u' ') m_owner[1].pop_back();
    const CRect& owner = boxes[0].rect;
    const UINT lineIcons[4] = {IDI_OWNER_FIRST, IDI_OWNER_SECOND, IDI_OWNER_THIRD, IDI_OWNER_FOURTH};
    int x = owner.left + 16, y = owner.top;
    for (int i = 0; i < 4; ++i) {
        if (m_owner[size_t(i)].empty()) continue;
        // A line is skipped when the space it needs from y would reach the box's bottom. With the
        // owner box at 114..196, y goes 114, 130 and 146; the third line needs 146+32=178 and the
        // fourth 162+32=194, both below 196, so all four are drawn. An empty line does not move y.
        const int room = i == 0 ? 0 : i == 1 ? 16 : 32;
        if (i > 0 && y + room >= owner.bottom) continue;
        DrawIconAt(dc, lineIcons[i], x - 16, y - 2);
        CRect line(x, y, owner.right, y + 16);  // kept inside the box
        dc.DrawText(m_owner[size_t(i)].c_str(), -1, &line, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        y += 16;
    }

    CString calendar, inbox, tasks;
    // The resource texts are formats: the calendar's takes today's appointments, then all of them.
    calendar.Format(Text(IDS_CALENDAR_COUNTS), m_todayAppointments, m_appointments);
    inbox.Format(Text(IDS_INBOX_COUNT), m_inbox);
    inbox.AppendFormat(Text(IDS_OUTBOX_COUNT), m_outbox);
    tasks.Format(Text(IDS_TASKS_COUNT), m_tasks);
    tasks.AppendFormat(Text(IDS_ACTIVE_COUNT), m_activeTasks);
    // The owner box has no counts, so index 0 is null and the loop starts at 1.
    const CString* texts[4] = {nullptr, &calendar, &inbox, &tasks};
    for (int i = 1; i < 4; ++i) DrawCounts(dc, *texts[i], boxes[i].rect);
    dc.SelectObject(plain);
}

void CMainFrame::OnLButtonDown(UINT nFlags, CPoint point) {
    // The first zone holding the point decides; the tap then still goes on to default handling.
    for (int i = 0; i < m_zones.GetSize(); ++i) {
        if (!m_zones[i].PtInRect(point)) continue;
        switch (i) {
            case 0: StartApplet(4); break;
            case 1: Start(u"\\Windows\\Calendar.exe"); break;
            case 2: Start(u"\\Windows\\Inbox.exe"); break;
            case 3: Start(u"\\Windows\\Tasks.exe"); break;
            case 4: StartApplet(13); break;
        }
        break;
    }
    Default();
}

void CMainFrame::OnLButtonDblClk(UINT, CPoint) { Default(); }

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
    CRect frame;
    GetWindowRect(&frame);
    const int w = frame.Width();
    if (nIDEvent == kClockTimer) {
        const int minute = MinuteNow();
        // In the same minute only a short part near the right end of the date line is repainted; a
        // new minute repaints the whole line.
        CRect part = minute == m_minute ? CRect(w - 55, 26, w - 30, 44) : CRect(10, 26, w - 10, 44);
        InvalidateRect(&part, FALSE);
        m_minute = minute;
        return;
    }
    if (nIDEvent != kCountTimer) return;
    // Without a counter (its opening failed) no count is taken.
    if (m_counter && m_counter->usable()) {
        m_counter->Count();
        // Each box is invalidated, and its stored pair of counts updated, only when that pair
        // changed.
        if (m_counter->m_appointments != m_appointments || m_counter->m_todayAppointments != m_todayAppointments) {
            CRect box = BoxArea(*this, 1);
            InvalidateRect(&box, FALSE);
            m_appointments = m_counter->m_appointments;
            m_todayAppointments = m_counter->m_todayAppointments;
        }
        if (m_counter->m_tasks != m_tasks || m_counter->m_activeTasks != m_activeTasks) {
            CRect box = BoxArea(*this, 3);
            InvalidateRect(&box, FALSE);
            m_tasks = m_counter->m_tasks;
            m_activeTasks = m_counter->m_activeTasks;
        }
    }
    // Read on every count tick, even without a counter. It is compared with the last uncut read,
    // so OnPaint's cutting of m_owner does not look like a change.
    dayfold::OwnerFields now;
    dayfold::ReadOwner(&now);
    if (now != m_ownerSeen) {
        CRect box = BoxArea(*this, 0);
        InvalidateRect(&box, FALSE);
        // m_owner takes the full fields again, for OnPaint to cut.
        m_owner = m_ownerSeen = now;
    }
    CountMail(true);
}

LRESULT CMainFrame::OnRepaint(WPARAM, LPARAM) {
    // TRUE also erases the background, unlike the partial invalidations elsewhere.
    Invalidate(TRUE);
    return 0;
}

void CMainFrame::OnExit() { DestroyWindow(); }
// Opens the same applet, 4, as a tap on the owner box.
void CMainFrame::OnSettings() { StartApplet(4); }
void CMainFrame::OnCalendar() { Start(u"\\Windows\\Calendar.exe"); }
void CMainFrame::OnInbox() { Start(u"\\Windows\\Inbox.exe"); }
void CMainFrame::OnTasks() { Start(u"\\Windows\\Tasks.exe"); }
void CMainFrame::OnContacts() { Start(u"\\Windows\\Contacts.exe"); }
void CMainFrame::OnNotes() { Start(u"\\Windows\\Notes.exe"); }
