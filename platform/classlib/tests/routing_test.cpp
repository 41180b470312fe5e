/*
 * Tests how a command reaches its handler in a single-document frame, how update handlers grey
 * commands, and how the frame lays out and closes. The fixture registers a template of CRouteDoc,
 * CRouteFrame and CRouteView, opens a new document through the application and pumps the harness
 * until idle. Each handler appends a tag to g_ran, and each test checks which tags were added and
 * in what order. Two static switches on the frame change behaviour: greyed drives its update
 * handler and editor diverts its OnCmdMsg. SetUp resets the switches and the log, so no test sees
 * another's state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classlib/app.h"
#include "platform/classlib/bars.h"
#include "platform/classlib/doc.h"
#include "platform/classlib/doctempl.h"
#include "platform/classlib/frame.h"
#include "platform/classlib/view.h"
#include "platform/classlib/tests/res/ids.h"
#include "platform/display/harness.h"
#include "platform/kernel/testing.h"
#include "platform/user/sip.h"
#include "platform/user/menu.h"

// Module whose resources (IDR_TEST, IDR_TOOLBAR) SetUp and the layout test hand to
// AfxSetResourceHandle before a frame is loaded.
HINSTANCE classlibtestResourceModule();

namespace {

// Log of the handlers that ran, one tag per call in call order. Tests compare its size and
// entries. SetUp clears it.
std::vector<std::string> g_ran;

// Its map takes ID_QUICK_BAR, the same id the application's map takes, so the first test can show
// which of the two answers.
class CRouteDoc : public CDocument {
    DECLARE_DYNCREATE(CRouteDoc)
public:
    void OnShared() { g_ran.push_back("doc"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CRouteDoc, CDocument)
BEGIN_MESSAGE_MAP(CRouteDoc, CDocument)
    ON_COMMAND(ID_QUICK_BAR, OnShared)
END_MESSAGE_MAP()

class CRouteView : public CView {
    DECLARE_DYNCREATE(CRouteView)
public:
    static bool takesQuickBar;
    // The view's map takes ID_QUICK_BAR + 1000, an id that no other map in this file takes.
    void OnShared() { g_ran.push_back("view"); }
    void OnUpdateShared(CCmdUI* ui) { ui->Enable(takesQuickBar); }
    DECLARE_MESSAGE_MAP()
};
bool CRouteView::takesQuickBar = false;
IMPLEMENT_DYNCREATE(CRouteView, CView)
BEGIN_MESSAGE_MAP(CRouteView, CView)
    ON_COMMAND(ID_QUICK_BAR + 1000, OnShared)
END_MESSAGE_MAP()

class CRouteFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CRouteFrame)
public:
    // Read by OnUpdateNewTask. While true, the update handler disables ID_NEW_TASK, and both the
    // toolbar's idle update and CWnd::OnCommand's disabled check see that.
    static bool greyed;
    // Set: every command goes to this target alone and counts as handled.
    static CCmdTarget* editor;
    CToolBar m_bar;
    // The base frame creates its window first and -1 aborts creation. The bar must exist before
    // RecalcLayout so that the layout places the bar above the view.
    int OnCreate(LPCREATESTRUCTW lpcs) {
        if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
        if (!m_bar.Create(this) || !m_bar.LoadToolBar(IDR_TOOLBAR)) return -1;
        RecalcLayout();
        return 0;
    }
    void OnNewTask() { g_ran.push_back("frame new"); }
    void OnUpdateNewTask(CCmdUI* ui) { ui->Enable(!greyed); }
    // While editor is set, TRUE comes back whatever the editor returns. The frame's own map and
    // the route through CFrameWnd::OnCmdMsg never see the command, update probes included. The
    // editor has no update handler, so IsCommandDisabled finds the command unhandled and lets it
    // run.
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* info) override {
        if (editor) {
            editor->OnCmdMsg(id, code, extra, info);
            return TRUE;
        }
        return CFrameWnd::OnCmdMsg(id, code, extra, info);
    }
    DECLARE_MESSAGE_MAP()
};
bool CRouteFrame::greyed = false;
CCmdTarget* CRouteFrame::editor = nullptr;
IMPLEMENT_DYNCREATE(CRouteFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CRouteFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_NEW_TASK, OnNewTask)
    ON_UPDATE_COMMAND_UI(ID_NEW_TASK, OnUpdateNewTask)
END_MESSAGE_MAP()

class CRouteApp : public CWinApp {
public:
    void OnShared() { g_ran.push_back("app"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CRouteApp, CWinApp)
    ON_COMMAND(ID_QUICK_BAR, OnShared)
END_MESSAGE_MAP()

class CEditorTarget : public CCmdTarget {
public:
    // Its only entry is ID_NEW_TASK, the id the frame also maps.
    void OnNewTask() { g_ran.push_back("editor new"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CEditorTarget, CCmdTarget)
    ON_COMMAND(ID_NEW_TASK, OnNewTask)
END_MESSAGE_MAP()

class RoutingTest : public ::testing::Test {
protected:
    // The switches are reset before OnFileNew because building the frame and the idle pass that
    // follows already run OnUpdateNewTask. The resource handle must be set before the template
    // loads IDR_TEST. The final pump lets idle work bring the toolbar's button states up to date.
    void SetUp() override {
        g_ran.clear();
        CRouteFrame::greyed = false;
        CRouteFrame::editor = nullptr;
        AfxSetResourceHandle(classlibtestResourceModule());
        app.AddDocTemplate(new CSingleDocTemplate(IDR_TEST, RUNTIME_CLASS(CRouteDoc), RUNTIME_CLASS(CRouteFrame),
                                                  RUNTIME_CLASS(CRouteView)));
        app.OnFileNew();
        frame = static_cast<CRouteFrame*>(AfxGetMainWnd());
        // A fatal failure here skips the test body, so no test runs with a null frame.
        ASSERT_NE(frame, nullptr);
        t.PumpUntilIdle();
    }
    // The closing test has already destroyed the main window, so AfxGetMainWnd can be null by now.
    void TearDown() override {
        if (AfxGetMainWnd()) AfxGetMainWnd()->DestroyWindow();
    }
    // TB_ISBUTTONENABLED returns nonzero for an enabled button.
    bool ButtonEnabled(UINT id) { return frame->m_bar.SendMessage(TB_ISBUTTONENABLED, id) != 0; }

    // Declared before app, so the harness is built first and destroyed last.
    display::TestHarness t;
    CRouteApp app;
    CRouteFrame* frame = nullptr;
};

TEST_F(RoutingTest, CommandsGoViewDocumentFrameApplication) {
    frame->SendMessage(WM_COMMAND, ID_QUICK_BAR);  // the document's, before the application's
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0], "doc");
    g_ran.clear();
    frame->SendMessage(WM_COMMAND, ID_QUICK_BAR + 1000);  // the view's
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0], "view");
    // The view's document is the one the frame reports as active; this is the link that lets the
    // view's route reach the document.
    EXPECT_EQ(frame->GetActiveView()->GetDocument(), frame->GetActiveDocument());
    EXPECT_NE(frame->GetActiveDocument(), nullptr);
}

TEST_F(RoutingTest, GreyedCommandDoesNotRunFromAnyWay) {
    CRouteFrame::greyed = true;
    t.PumpUntilIdle();
    // Each way below has to be refused while greyed: a posted command (lParam 0, handled as a menu
    // command), the accelerator, and a click sent with the bar's handle as lParam, which is
    // offered to the bar's OnChildNotify before the same disabled check.
    EXPECT_FALSE(ButtonEnabled(ID_NEW_TASK));  // the bar followed its update handler at idle
    frame->PostMessage(WM_COMMAND, ID_NEW_TASK);
    t.Key("Ctrl+N");
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_NEW_TASK, BN_CLICKED), reinterpret_cast<LPARAM>(frame->m_bar.m_hWnd));
    // The posted message and the key only reach the frame while the harness pumps.
    t.PumpUntilIdle();
    EXPECT_TRUE(g_ran.empty());

    CRouteFrame::greyed = false;
    // Idle work re-enables the button once the update handler allows it.
    t.PumpUntilIdle();
    EXPECT_TRUE(ButtonEnabled(ID_NEW_TASK));
    frame->PostMessage(WM_COMMAND, ID_NEW_TASK);
    t.PumpUntilIdle();
    t.Key("Ctrl+N");
    // The log now holds two entries, one from the posted command and one from the accelerator,
    // both from the frame's handler.
    ASSERT_EQ(g_ran.size(), 2u);
    EXPECT_EQ(g_ran[1], "frame new");
}

TEST_F(RoutingTest, AnOverrideThatTakesEveryCommandStopsTheFramesHandler) {
    // With the editor set, the frame's own ID_NEW_TASK handler is never reached, even though its
    // map has an entry for it.
    CEditorTarget editor;
    CRouteFrame::editor = &editor;
    frame->SendMessage(WM_COMMAND, ID_NEW_TASK);
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0], "editor new");
}

TEST_F(RoutingTest, PopupMenuItemsFollowTheirUpdateHandlers) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, ID_NEW_TASK, u"New");
    // No map takes 40000. The test expects that item greyed as well.
    AppendMenuW(menu, MF_STRING, 40000, u"Nobody handles this");
    CRouteFrame::greyed = true;
    // WM_INITMENUPOPUP runs each item's update handler before the popup shows.
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    EXPECT_TRUE(GetMenuState(menu, ID_NEW_TASK, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(menu, 40000, MF_BYCOMMAND) & MF_GRAYED);
    CRouteFrame::greyed = false;
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    EXPECT_FALSE(GetMenuState(menu, ID_NEW_TASK, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(menu);
}

TEST_F(RoutingTest, FrameTakesTitleFromItsResourceAndLaysOutBarAndView) {
    CString title;
    frame->GetWindowText(title);
    // The caption comes from the IDR_TEST resource together with the document, so this text
    // depends on those resources.
    EXPECT_EQ(title, u"Tester - Notes");
    CRect client, bar, view;
    frame->GetClientRect(&client);
    frame->m_bar.GetWindowRect(&bar);
    frame->GetActiveView()->GetWindowRect(&view);
    // Both rectangles come back in screen coordinates and are moved into the frame's client
    // coordinates so that they can be compared with GetClientRect.
    frame->ScreenToClient(&bar);
    frame->ScreenToClient(&view);
    // The bar starts at the top, and the view fills the rest of the client area from the bar's
    // bottom edge down.
    EXPECT_EQ(bar.top, 0);
    EXPECT_EQ(view.top, bar.bottom);
    EXPECT_EQ(view.bottom, client.bottom);
    EXPECT_EQ(view.Width(), client.Width());
}

TEST_F(RoutingTest, ClosingTheMainFrameEndsTheProgram) {
    frame->SendMessage(WM_CLOSE);
    t.PumpUntilIdle();
    // Closing the main frame ends the harness's loop with exit code 0 and clears the main window
    // pointer.
    EXPECT_TRUE(t.Quit());
    EXPECT_EQ(t.ExitCode(), 0);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

}  // namespace

namespace {

// The frame is made with LoadFrame and has no document template. Showing the panel must move the
// frame's bottom edge up to the panel's top and leave its top edge alone. Hiding the panel must
// give back exactly the first rectangle. The device of its own keeps the panel's state away from
// other tests.
TEST(FrameLayout, TheFrameEndsWhereTheInputPanelBeginsAndTakesTheRoomBack) {
    device::ScopedTempDevice device;
    display::TestHarness t;
    AfxSetResourceHandle(classlibtestResourceModule());
    auto* frame = new CRouteFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_TEST, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    frame->ShowWindow(SW_SHOW);
    t.PumpUntilIdle();
    CRect full;
    frame->GetWindowRect(&full);
    SipShowIM(SIPF_ON);
    t.PumpUntilIdle();
    // SipGetInfo needs cbSize set before the call.
    SIPINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(SipGetInfo(&info));
    CRect withPanel;
    frame->GetWindowRect(&withPanel);
    EXPECT_EQ(withPanel.bottom, info.rcSipRect.top);
    EXPECT_EQ(withPanel.top, full.top);
    SipShowIM(SIPF_OFF);
    t.PumpUntilIdle();
    CRect after;
    frame->GetWindowRect(&after);
    EXPECT_EQ(after, full);
    frame->DestroyWindow();
}

}  // namespace
