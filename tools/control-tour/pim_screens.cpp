/*
 * Builds the tour's two PIM screens: icon buttons, a time edit and an icon tab bar on one, and a
 * tasks grid and a contacts grid on the other, each grid with tour-made rules or model. CTourHost
 * is the top-level window of both. It reports its children's clicks, tab changes and picker
 * requests through the print callback, refits itself to the visible desktop when the input panel
 * changes and then calls onPanel, and ends the message loop when closed. RunLoop offers each
 * message to AfxPreTranslateMessage first and can run a hook after each dispatched message; the
 * grid screen uses that hook to close the composite box outside its own handler.
 */
#include "tools/control-tour/pim_screens.h"

#include <map>
#include <memory>
#include <vector>

#include "pim/widgets/field_grid.h"
#include "pim/widgets/icon_button.h"
#include "pim/widgets/icon_tab_ctrl.h"
#include "pim/widgets/time_edit.h"
#include "platform/base/text.h"
#include "platform/classlib/dc.h"
#include "platform/classlib/resource_handle.h"
#include "platform/user/sip.h"

namespace {

// The icons of the tour's resources.
constexpr UINT kIconHot = 137, kIconNormal = 139, kIconTabGrid = 185, kIconTabNotes = 188, kIconPlusHot = 190,
               kIconPlus = 191;

// Decimal text of n, used for the printed ids.
std::u16string Number(long n) { return FormatW(u"%ld", n); }

// A top-level window over the work area that prints what its children tell
// it and ends the run when it closes.
class CTourHost : public CWnd {
public:
    // All output goes through the print callback given here.
    explicit CTourHost(TourPrint print) : m_print(std::move(print)) {}
    // The screen above the taskbar, or above the input panel while it is up.
    static RECT Visible() {
        SIPINFO sip{};
        sip.cbSize = sizeof sip;
        SipGetInfo(&sip);
        return sip.rcVisibleDesktop;
    }
    // Returns FALSE when the window cannot be made, and the screens then return 1. The input panel
    // registration is what later brings WM_SETTINGCHANGE with SPI_SETSIPINFO here.
    BOOL Make(LPCWSTR title) {
        RECT work = Visible();
        if (!CreateEx(0, AfxWndClass(), title, WS_VISIBLE | WS_CAPTION | WS_SYSMENU, work.left, work.top,
                      work.right - work.left, work.bottom - work.top, nullptr, nullptr))
            return FALSE;
        SipRegisterNotification(m_hWnd);
        return TRUE;
    }
    void Print(const std::string& kind, const std::u16string& text = {}) const { m_print(kind, text); }
    // Runs after the host refits itself to a change of the input panel, so each screen can move
    // what sits at its bottom edge.
    std::function<void()> onPanel;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_COMMAND:
                // A button's click prints its control id.
                if (HIWORD(wParam) == BN_CLICKED) Print("clicked", Number(LOWORD(wParam)));
                break;
            case WM_NOTIFY:
                // For WM_NOTIFY, wParam is the sender's control id, so a tab change prints the tab
                // control's id, not the new tab's index.
                if (reinterpret_cast<NMHDR*>(lParam)->code == TCN_SELCHANGE) Print("tab", Number(long(wParam)));
                break;
            case WM_SETTINGCHANGE:
                if (wParam == SPI_SETSIPINFO) {
                    RECT work = Visible();
                    MoveWindow(work.left, work.top, work.right - work.left, work.bottom - work.top);
                    if (onPanel) onPanel();
                }
                break;
            case WM_USER + 16:  // the tasks grid asks for the category picker
            case WM_USER + 18:  // the contacts grid does
                // lParam is read as a NUL-terminated UTF-16 string and printed as it is.
                Print("picker", std::u16string(reinterpret_cast<const char16_t*>(lParam)));
                return 0;
            // Closing destroys the window; its WM_DESTROY then posts the quit that ends RunLoop.
            case WM_CLOSE: DestroyWindow(); return 0;
            case WM_DESTROY: PostQuitMessage(0); break;
            default: break;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    TourPrint m_print;
};

// The class library's loop: each message offered to PreTranslateMessage first.
int RunLoop(const std::function<void()>& after = {}) {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // A message the library takes here is neither translated nor dispatched, and the after
        // hook does not run for it.
        if (AfxPreTranslateMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (after) after();
    }
    return 0;
}

// ---- Icon widgets -------------------------------------------------------------------------------------------

// The time edit's parent: it hears the edit end.
class CTimeHost : public CWnd {
public:
    CTourHost* tour = nullptr;
    CTimeEdit* edit = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // edit is checked because the host window exists before the edit is made and assigned.
        if (message == WM_USER + 22 && edit) {
            CString text;
            edit->GetWindowText(text);
            // The edit's text at that moment is printed, marked cancelled when the edit reports a
            // cancel.
            tour->Print(edit->IsCancelled() ? "time cancelled" : "time",
                        std::u16string(static_cast<const char16_t*>(text)));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

void Label(CWnd* parent, LPCWSTR text, int x, int y, int w) {
    // A static label 14 pixels high, with no id.
    CreateWindowExW(0, u"STATIC", text, WS_CHILD | WS_VISIBLE, x, y, w, 14, parent->m_hWnd, nullptr, nullptr, nullptr);
}

}  // namespace

int ShowIconWidgets(HINSTANCE resources, const TourPrint& print) {
    // This is set first, so the widgets load their icons by the kIcon ids from the tour's
    // resources.
    AfxSetResourceHandle(resources);
    CTourHost host(print);
    if (!host.Make(u"Icon widgets")) return 1;
    // The vector owns every button, so the buttons live until the function returns after the loop.
    std::vector<std::unique_ptr<CIconButton>> buttons;
    auto add = [&](PimBuild build, LPCWSTR text, DWORD style, const RECT& r, UINT id, BOOL flat, BOOL showText,
                   UINT hot, UINT normal) {
        auto button = std::make_unique<CIconButton>(build);
        button->Create(text, style, r, &host, id);
        button->SetIcons(hot, normal);
        button->SetFlat(flat);
        // The face, hover face and hover text colours are the same for every button.
        button->SetFaceColor(GetSysColor(COLOR_BTNFACE), 1);
        button->SetHoverFaceColor(RGB(255, 255, 255), 1);
        button->SetHoverTextColor(RGB(0, 0, 160), 1);
        button->ShowText(showText);
        buttons.push_back(std::move(button));
    };
    Label(&host, u"Tasks build", 4, 2, 120);
    add(PimBuild::Tasks, u"Категории  ", 0x5000010B, CRect(4, 18, 120, 38), 1000, TRUE, TRUE, kIconHot, kIconNormal);
    add(PimBuild::Tasks, u"Sort", 0x50000E0B, CRect(124, 18, 236, 38), 1001, TRUE, TRUE, kIconHot, kIconNormal);
    // This button has no normal icon (0) and shows no text.
    add(PimBuild::Tasks, u"Cur", 0x50000F0B, CRect(4, 44, 24, 64), 1002, TRUE, FALSE, kIconHot, 0);
    add(PimBuild::Tasks, u"Framed", 0x5000010B, CRect(30, 44, 120, 64), 1003, FALSE, TRUE, kIconHot, kIconNormal);
    Label(&host, u"Contacts build", 4, 72, 120);
    add(PimBuild::Contacts, u"New", 0x5000000B, CRect(4, 88, 84, 110), 1004, TRUE, TRUE, kIconPlusHot, kIconPlus);
    add(PimBuild::Contacts, u"", 0x5000000B, CRect(90, 88, 114, 110), 1005, TRUE, FALSE, kIconPlusHot, kIconPlus);
    add(PimBuild::Contacts, u"Pressed", 0x5000000B, CRect(120, 88, 210, 110), 1006, FALSE, TRUE, kIconPlusHot,
        kIconPlus);

    Label(&host, u"Reminder time", 4, 120, 100);
    CTimeHost timeHost;
    timeHost.tour = &host;
    // The time edit is made inside this 126-by-24 child, whose WindowProc reports it.
    timeHost.CreateEx(0, AfxWndClass(), u"", WS_CHILD | WS_VISIBLE, 110, 116, 126, 24, host.m_hWnd, nullptr);
    auto* time = new CTimeEdit;
    timeHost.edit = time;
    // The time is set before the edit's window exists.
    time->SetTime(COleDateTime(2024, 3, 14, 9, 30, 0));
    // kGridTimeEditId is the same value TourTaskRules checks in CommitRow.
    time->Create(WS_BORDER, CRect(0, 2, 60, 22), &timeHost, 7, kGridTimeEditId);

    CIconTabCtrl tabs;
    RECT client;
    host.GetClientRect(&client);
    // A 17-pixel strip, 240 wide, along the host's bottom edge; onPanel keeps it there when the
    // input panel changes the client height.
    tabs.Create(0x50010002, CRect(0, client.bottom - 17, 240, client.bottom), &host, 100);
    tabs.AddTab(0, kIconTabGrid);
    tabs.AddTab(1, kIconTabNotes);
    tabs.AddTab(2, kIconTabGrid);
    host.onPanel = [&] {
        RECT c;
        host.GetClientRect(&c);
        tabs.MoveWindow(0, c.bottom - 17, 240, 17);
    };
    int result = RunLoop();
    // The time edit is told to discard only after the loop has ended.
    time->Discard();
    return result;
}

// ---- Field grids --------------------------------------------------------------------------------------------

namespace {

class TourTaskRules : public CTaskGridRules {
public:
    explicit TourTaskRules(CTourHost& host) : m_host(host) {}
    // No tap is refused and no row is greyed.
    bool RefusesTap(CFieldGrid&, int) override { return false; }
    bool IsRowGreyed(CFieldGrid&, int) override { return false; }
    // Every committed row prints its row number and text.
    void CommitRow(CFieldGrid& grid, const CGridCommit& c) override {
        m_host.Print("tasks row " + std::to_string(c.row), std::u16string(static_cast<const char16_t*>(c.text)));
        // The reminder row shows its date beside the time, as the task rules write it.
        if (c.editorId == kGridTimeEditId) grid.SetItemText(c.row, 1, CString(u"3/14/2024   ") + c.text);
    }
    // The grid always gets the same two category names.
    CString CategoriesText() override { return u"Business, Personal"; }
    // A row counts as having no date when its column 1 text contains the first literal anywhere or
    // is exactly "None"; the Due row starts as "None".
    bool RowShowsNoDate(CFieldGrid& grid, int row) override {
        CString text = grid.GetItemText(row, 1);
        return text.Find(u"Нет") >= 0 || text == u"None";
    }
    // Every row reports the same date and time.
    COleDateTime RowDate(int) override { return COleDateTime(2024, 3, 14, 9, 30, 0); }
    // Only row 3, which is Reminder in the order ShowFieldGrid adds the rows, splits date and
    // time.
    bool SplitsDateAndTime(int row) override { return row == 3; }
    // Subject writes are dropped.
    void WriteSubject(const CString&) override {}

private:
    CTourHost& m_host;
};

// The composite-field dialog's stand-in: the parts of the name, closed by OK.
class CTourPartsBox : public CWnd {
public:
    std::function<void()> onOk;
    // Every command counts as handled. onOk only asks for the close; the box is destroyed later,
    // from the loop hook.
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        if (LOWORD(wParam) == IDOK && onOk) onOk();
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The box paints itself: white, a black frame, the two name parts and the hint. The counts
        // passed to TextOut are the strings' lengths.
        if (message == WM_PAINT) {
            CPaintDC dc(this);
            RECT r;
            GetClientRect(&r);
            dc.FillSolidRect(&r, RGB(255, 255, 255));
            ::FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            dc.TextOut(8, 8, u"First: Ann", 10);
            dc.TextOut(8, 28, u"Last: Lee", 9);
            dc.TextOut(8, 60, u"Tap outside: OK", 15);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class TourContactModel : public CContactGridModel {
public:
    // The copies start with a first name, last name and categories; GetCopy of any other kind
    // inserts an empty string and returns it.
    explicit TourContactModel(CTourHost& host) : m_host(host) {
        m_copies[ContactCopy::FirstName] = u"Ann";
        m_copies[ContactCopy::LastName] = u"Lee";
        m_copies[ContactCopy::Categories] = u"Friends";
    }
    // Any box still open is destroyed together with the model.
    ~TourContactModel() override { DeleteCompositeDialog(); }
    CString GetCopy(ContactCopy which) override { return m_copies[which]; }
    void SetCopy(ContactCopy which, const CString& text) override { m_copies[which] = text; }
    CWnd* CompositeDialog() override { return m_box.get(); }
    // A new box replaces any earlier one held in m_box.
    void OpenCompositeDialog(CFieldGrid& grid, int row) override {
        m_box = std::make_unique<CTourPartsBox>();
        // OK only prints and raises the flag. CloseIfAsked, run from the loop after dispatch, does
        // the destroying, because the box's own handler is still running when onOk is called.
        m_box->onOk = [this] {
            m_host.Print("dialog ok");
            m_closing = true;
        };
        // Centred across the screen and 180 wide: on a 240-pixel-wide screen, left is 30. The
        // grid's window is its owner.
        int left = (GetSystemMetrics(SM_CXSCREEN) - 180) / 2;
        m_box->CreateEx(0, AfxWndClass(), u"", WS_POPUP | WS_VISIBLE, left, 50, 180, 105, grid.m_hWnd, nullptr);
        m_host.Print("dialog row " + std::to_string(row));
    }
    void DeleteCompositeDialog() override {
        if (m_box) m_box->DestroyWindow();
        m_box.reset();
    }
    // No part is written back through the dialog.
    bool WriteDialogPart(CFieldGrid&, int, const CString&) override { return false; }
    // The box asked to close: it goes once its own handler has returned.
    void CloseIfAsked() {
        // Does nothing until OK has been pressed; the flag is cleared first, so the box is deleted
        // only once.
        if (!m_closing) return;
        m_closing = false;
        DeleteCompositeDialog();
    }

private:
    CTourHost& m_host;
    std::map<ContactCopy, CString> m_copies;
    std::unique_ptr<CTourPartsBox> m_box;
    bool m_closing = false;
};

}  // namespace

int ShowFieldGrid(HINSTANCE resources, const TourPrint& print) {
    // The resource handle is set first, as in ShowIconWidgets.
    AfxSetResourceHandle(resources);
    CTourHost host(print);
    if (!host.Make(u"Field grids")) return 1;
    // The rules and the model are declared before the grids, so they are destroyed after them.
    TourTaskRules rules(host);
    TourContactModel model(host);
    RECT c;
    host.GetClientRect(&c);
    // The grids lie on a page, as in the editors; the host is the main window.
    CWnd page;
    // page fills the host's client area and is the parent of both grids.
    page.CreateEx(0, AfxWndClass(), u"", WS_CHILD | WS_VISIBLE, 0, 0, c.right, c.bottom, host.m_hWnd, nullptr);

    CFieldGrid tasks(PimBuild::Tasks);
    tasks.SetTaskRules(&rules);
    // The tasks grid takes the top 102 pixels.
    tasks.Create(0x50004401, CRect(0, 0, 240, 102), &page, 135);
    // Two columns without headers: 90 pixels for the field names, and for the values what is left
    // of 240 after a scroll bar's width and 91.
    tasks.InitColumns(u"", 90, u"", 240 - GetSystemMetrics(SM_CXVSCROLL) - 91);
    const std::vector<CString> subjects = {u"Call", u"Write a letter", u"Meet", u"Plan"};
    const std::vector<CString> priorities = {u"Low", u"Normal", u"High"};
    // subjects and priorities are passed by address; they stay alive until the function returns.
    tasks.AddRow(u"Subject:", u"Plan the trip", kRowTaskText, &subjects);
    tasks.AddRow(u"Priority:", u"Normal", kRowTaskChoice, &priorities);
    tasks.AddRow(u"Due:", u"None", kRowTaskDate);
    // Row 3, the only row SplitsDateAndTime accepts.
    tasks.AddRow(u"Reminder:", u"3/14/2024   09:30", kRowTaskDate);
    tasks.AddRow(u"Categories:", u"", kRowTaskCategories);

    CFieldGrid contacts(PimBuild::Contacts);
    contacts.SetContactModel(&model);
    // The contacts grid starts 4 pixels below the tasks grid and runs to the client's bottom edge.
    contacts.Create(0x50004401, CRect(0, 106, 240, c.bottom), &page, 1203);
    contacts.InitColumns(u"", 90, u"", 240 - 110);
    contacts.AddRow(u"Name:", u"Ann Lee", kRowContactComposite);
    contacts.AddRow(u"Job title:", u"", kRowContactText);
    contacts.AddRow(u"Birthday:", u"", kRowContactDate);
    contacts.AddRow(u"Anniversary:", u"2003-07-15", kRowContactDate);
    contacts.AddRow(u"Friend:", u"TRUE", kRowContactBoolean);
    contacts.AddRow(u"Categories:", u"", kRowContactCategories);
    // Only the page and the contacts grid follow the client height; the tasks grid keeps its fixed
    // size.
    host.onPanel = [&] {
        RECT now;
        host.GetClientRect(&now);
        page.MoveWindow(0, 0, now.right, now.bottom);
        contacts.MoveWindow(0, 106, 240, now.bottom - 106);
    };

    // The composite dialog closes after its OK, once its handler is done.
    return RunLoop([&] { model.CloseIfAsked(); });
}
