// The recurrence wizard inside the task editor: its pages, the host's
// buttons, what the pages write into the current task and how it ends.
#include "pim/tasks/editor/entry_prop_view.h"
#include "pim/tasks/tests/frame_support.h"

namespace agendo_test {
namespace {

using namespace agendo;

class WizardTest : public FrameTest {
protected:
    CEntryPropView* NewTaskEditor() {
        frame()->SendMessage(WM_COMMAND, ID_NEWTASK_COMMAND);
        t.PumpUntilIdle();
        return static_cast<CEntryPropView*>(frame()->m_editorView);
    }
    CEntryPropView* OpenWizard(CEntryPropView* editor) {
        editor->SendMessage(kMsgOpenWizard, kRowOccurs);
        t.PumpUntilIdle();
        return editor;
    }
    void Click(CWnd* dialog, UINT id) {
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(::GetDlgItem(dialog->m_hWnd, int(id))));
        t.PumpUntilIdle();
    }
    static constexpr UINT ID_NEWTASK_COMMAND = 32776;
};

TEST_F(WizardTest, Debug) {
    Start();
    CEntryPropView* editor = OpenWizard(NewTaskEditor());
    ASSERT_NE(editor->Wizard(), nullptr);
    Click(editor->Wizard(), IDC_WIZARD_NEXT);
    CPatternPage* type = editor->WizardPage(IDD_PAGE_TYPE);
    CPatternPage* weekly = editor->WizardPage(IDD_PAGE_WEEKLY);
    ASSERT_TRUE(weekly->m_hWnd);
    auto show = [](const char* name, HWND h) {
        RECT r;
        GetWindowRect(h, &r);
        printf("%s %d %d %d %d vis=%d parent=%p self=%p\n", name, r.left, r.top, r.right, r.bottom, IsWindowVisible(h),
               (void*)GetParent(h), (void*)h);
    };
    show("host", editor->Wizard()->m_hWnd);
    show("type", type->m_hWnd);
    show("weekly", weekly->m_hWnd);
    for (HWND c = GetWindow(weekly->m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) show(" child", c);
    for (HWND c = GetWindow(type->m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) show(" tchild", c);
    for (HWND c = GetWindow(editor->Wizard()->m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) show(" hchild", c);
    t.Screenshot("/tmp/ag2/debug.png");
    t.Screenshot("/tmp/ag2/debug2.png");
}

}  // namespace
}  // namespace agendo_test
