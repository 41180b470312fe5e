/*
 * Exercises dialogs against a display test harness that pumps messages, runs callbacks when idle,
 * answers message boxes and records the calls it sees. The small dialog classes move member values
 * to and from controls through DoDataExchange, and some override PreTranslateMessage, OnInitDialog
 * or OnOK to record what reached them. The fixture points the resource handle at the test module
 * so dialog templates load. It counts message boxes from the harness's calls, and the tests
 * compare counts taken before and after an action. Both modeless dialogs, shown with Create, and
 * modal ones, run with DoModal, are driven.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classlib/app.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/ddx.h"
#include "platform/classlib/dialog.h"
#include "platform/classlib/tests/res/ids.h"
#include "platform/display/harness.h"
#include "platform/display/script.h"
#include "platform/kernel/testing.h"

HINSTANCE classlibtestResourceModule();

namespace {

class CNumberDlg : public CDialog {
public:
    CNumberDlg() : CDialog(IDD_NUMBER) {}
    // DDX puts m_size into the field when the dialog is shown and reads it back on OK; DDV then
    // refuses values outside 1500 to 20000, both ends included.
    int m_size = 5000;
    int enterKeys = 0;
    bool swallowEnter = false;
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_NUMBER, m_size);
        DDV_MinMaxInt(pDX, m_size, 1500, 20000);
    }
    // Returning TRUE keeps the message from the dialog manager, so a swallowed Enter never presses
    // OK.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (swallowEnter && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
            ++enterKeys;
            return TRUE;
        }
        return CDialog::PreTranslateMessage(pMsg);
    }
};

class CChoicesDlg : public CDialog {
public:
    CChoicesDlg() : CDialog(IDD_CHOICES) {}
    // m_view is the index of the checked radio counted from IDC_FIRSTVIEW, with -1 for none;
    // m_colour is the combo's selected index, and m_loud the check box state.
    int m_view = 2;
    int m_colour = 3;
    int m_loud = 1;
    CString m_colourName;
    int comboCountAtInit = -1;
    CListBox m_list;
    BOOL OnInitDialog() override {
        // The count is read before the base OnInitDialog call, so it shows what the combo held
        // before any data exchange ran.
        comboCountAtInit = int(SendDlgItemMessageW(m_hWnd, IDC_COMBO, CB_GETCOUNT, 0, 0));
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Radio(pDX, IDC_FIRSTVIEW, m_view);
        DDX_CBIndex(pDX, IDC_COMBO, m_colour);
        DDX_CBString(pDX, IDC_COMBO, m_colourName);
        DDX_Check(pDX, IDC_CHECK, m_loud);
        // DDX_Control attaches the control to m_list, so the member can drive the list box
        // directly.
        DDX_Control(pDX, IDC_LIST, m_list);
    }
};

class CChildPane : public CDialog {
public:
    int oks = 0;
    // Overriding OnOK to count keeps Enter from ending the pane, so the test can see that Enter
    // reached it.
    void OnOK() override { ++oks; }
};

// A pane that puts the focus itself (or nowhere) and says so.
class CSelfFocusPane : public CDialog {
public:
    HWND view = nullptr;
    bool focusSecond = false;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        ::SetFocus(focusSecond ? ::GetDlgItem(m_hWnd, IDC_FIELD2) : view);
        // Returning FALSE says the focus has been placed here already, which the last test checks
        // is kept.
        return FALSE;
    }
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { AfxSetResourceHandle(classlibtestResourceModule()); }
    int MessageBoxes() {
        int n = 0;
        for (const auto& c : t.Calls()) n += c.kind == "messagebox";
        return n;
    }
    device::ScopedTempDevice device;  // a device of its own: the input panel's state is kept in it
    display::TestHarness t;
};

TEST_F(DialogTest, RangeCheckRefusesOutsideValuesAndKeepsTheDialogOpenWithFocusOnTheField) {
    struct Case {
        const char16_t* typed;
        bool accepted;
    };
    const Case cases[] = {{u"1500", true}, {u"20000", true}, {u"1499", false}, {u"20001", false}, {u"12a", false}};
    for (const Case& c : cases) {
        // Each char16_t is copied into a char, which holds for the ASCII cases here.
        SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
        CNumberDlg dlg;
        ASSERT_TRUE(dlg.Create(IDD_NUMBER));
        dlg.ShowWindow(SW_SHOW);
        t.PumpUntilIdle();
        dlg.SetDlgItemText(IDC_NUMBER, c.typed);
        int before = MessageBoxes();
        // OK reads and checks the field; a refusal shows one message box and leaves the dialog
        // open, with the focus back on the number field.
        dlg.SendMessage(WM_COMMAND, IDOK);
        t.PumpUntilIdle();
        EXPECT_EQ(MessageBoxes() - before, c.accepted ? 0 : 1);
        if (c.accepted) {
            EXPECT_FALSE(dlg.IsWindowVisible());  // ended
        } else {
            EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_NUMBER);
            EXPECT_TRUE(dlg.IsWindowVisible());
        }
        dlg.DestroyWindow();
    }
}

TEST_F(DialogTest, ModalDialogFillsFromMembersAndReturnsTheButton) {
    CNumberDlg dlg;
    dlg.m_size = 1600;
    CString shown;
    // The callback runs once the modal loop is idle: it reads back the 1600 that DDX wrote, types
    // a new value and queues Enter.
    t.WhenIdle([&] {
        GetDlgItemTextW(dlg.m_hWnd, IDC_NUMBER, shown.GetBuffer(32), 32);
        shown.ReleaseBuffer();
        SetDlgItemTextW(dlg.m_hWnd, IDC_NUMBER, u"17000");
        display::PressKey("Enter");  // queued: the dialog's own loop takes it
    });
    // DoModal returns the ID of the button that ended the dialog, and on OK the typed 17000 has
    // been read into m_size.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, u"1600");
    EXPECT_EQ(dlg.m_size, 17000);
}

TEST_F(DialogTest, LibraryPreTranslationSeesEnterBeforeTheDialogManager) {
    CNumberDlg dlg;
    dlg.swallowEnter = true;
    // The Enter is swallowed by PreTranslateMessage and counted, so only the Escape ends the
    // dialog, as a cancel.
    t.WhenIdle([&] { display::PressKey("Enter"); });
    t.WhenIdle([&] { display::PressKey("Escape"); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.enterKeys, 1);
}

TEST_F(DialogTest, InitialStringsRadiosChecksAndControlMembers) {
    CChoicesDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_CHOICES));
    EXPECT_EQ(dlg.comboCountAtInit, 5);  // filled before OnInitDialog
    EXPECT_EQ(dlg.IsDlgButtonChecked(1015), BST_CHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_FIRSTVIEW), BST_UNCHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK), BST_CHECKED);
    // FromHandlePermanent returns the member itself, which shows the list control is attached to
    // m_list.
    EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(dlg.m_hWnd, IDC_LIST)), &dlg.m_list);
    dlg.m_list.AddString(u"one");
    EXPECT_EQ(dlg.m_list.GetCount(), 1);

    dlg.CheckRadioButton(IDC_FIRSTVIEW, 1015, 1014);
    SendDlgItemMessageW(dlg.m_hWnd, IDC_COMBO, CB_SETCURSEL, 4, 0);
    // Reading back gives index 1 for the radio picked by CheckRadioButton, and both index 4 and
    // its text for the combo.
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_view, 1);
    EXPECT_EQ(dlg.m_colour, 4);
    EXPECT_EQ(dlg.m_colourName, u"Blue");

    // With m_view at -1, writing unchecks every radio, and reading with none checked gives -1
    // again.
    dlg.m_view = -1;  // none
    dlg.UpdateData(FALSE);
    for (int id : {IDC_FIRSTVIEW, 1014, 1015}) EXPECT_EQ(dlg.IsDlgButtonChecked(id), BST_UNCHECKED);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_view, -1);
    dlg.DestroyWindow();
}

TEST_F(DialogTest, ChildDialogInAViewTakesTabAndEnter) {
    CWnd view;
    ASSERT_TRUE(view.CreateEx(0, nullptr, u"view", WS_POPUP | WS_VISIBLE, 0, 26, 240, 200, nullptr, nullptr));
    CChildPane pane;
    ASSERT_TRUE(pane.Create(IDD_CHILD, &view));
    // Creating with a parent window makes the dialog a child.
    EXPECT_TRUE(pane.GetStyle() & WS_CHILD);
    ::SetFocus(::GetDlgItem(pane.m_hWnd, IDC_FIELD1));
    t.PumpUntilIdle();
    // Tab moves between the pane's fields and Enter reaches OnOK, even though the pane is a child
    // inside another window.
    t.Key("Tab");
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_FIELD2);
    t.Key("Enter");
    EXPECT_EQ(pane.oks, 1);
}

TEST_F(DialogTest, ChildDialogKeepsTheFocusItsInitPutWhenItSaysFalse) {
    // In one run the pane's init focuses the view outside the pane, and in the other its second
    // field; either way the focus must stay where it was put.
    for (bool focusSecond : {false, true}) {
        SCOPED_TRACE(focusSecond ? "the second field" : "the view");
        CWnd view;
        ASSERT_TRUE(view.CreateEx(0, nullptr, u"view", WS_POPUP | WS_VISIBLE, 0, 26, 240, 200, nullptr, nullptr));
        CSelfFocusPane pane;
        pane.view = view.m_hWnd;
        pane.focusSecond = focusSecond;
        ASSERT_TRUE(pane.Create(IDD_CHILD, &view));
        t.PumpUntilIdle();
        EXPECT_EQ(GetFocus(), focusSecond ? ::GetDlgItem(pane.m_hWnd, IDC_FIELD2) : view.m_hWnd);
        pane.DestroyWindow();
        view.DestroyWindow();
    }
}

}  // namespace
