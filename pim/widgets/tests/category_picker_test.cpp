/*
 * Tests CCategoryPicker in both builds against an in-memory Store. The Store's four callbacks
 * stand in for the names list and one item's joined text, and count each write. The fixture hosts
 * the picker and pumps messages until idle after creation. It reads back rows, drives Add and
 * Delete through kCategoryBarMsg, and filters the harness's recorded calls for beeps and message
 * boxes. Ids, styles, geometry and texts are checked against each build's table in ParamsOf.
 */
#include "pim/widgets/category_picker.h"

#include <gtest/gtest.h>

#include "pim/widgets/tests/widget_host.h"
#include "platform/classlib/resource_handle.h"
#include "platform/controls/listview.h"
#include "platform/kernel/testing.h"
#include "platform/user/sip.h"

namespace {

using widgets_test::CHost;

// Where the picker's names live in these tests: a list and one item.
struct Store {
    // all is the stored names list and item the item's joined category text; the counters show how
    // often the picker wrote each.
    std::vector<std::u16string> all;
    std::u16string item;
    int listWrites = 0;
    int itemWrites = 0;
    // Callback order: read list, write list, read item, write item. Each write replaces the stored
    // value and bumps its counter.
    CategoryLinks Links() {
        return {[this] { return all; },
                [this](const std::vector<std::u16string>& names) {
                    all = names;
                    ++listWrites;
                },
                [this] { return item; },
                [this](const std::u16string& text) {
                    item = text;
                    ++itemWrites;
                }};
    }
};

class PickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test resource module supplies the bar's dialog and the messages the contacts build
        // reads by string id.
        AfxSetResourceHandle(widgetstestResourceModule());
        // The 26 given here is the offset the tab taps below add to the strip's host-client y.
        ASSERT_TRUE(host.Make(0, 26, 240, 268));
    }
    std::unique_ptr<CCategoryPicker> Open(PimBuild build) {
        auto picker = std::make_unique<CCategoryPicker>(build, store.Links());
        EXPECT_TRUE(picker->Create(&host, CRect(0, 0, 240, 268), 200));
        // Pumping lets work posted during creation finish before rows and ticks are read.
        t.PumpUntilIdle();
        return picker;
    }
    std::vector<std::u16string> Rows(CCategoryPicker& picker) {
        std::vector<std::u16string> rows;
        for (int i = 0; i < picker.List().GetItemCount(); ++i)
            rows.emplace_back(static_cast<LPCWSTR>(picker.List().GetItemText(i, 0)));
        return rows;
    }
    void Add(CCategoryPicker& picker, const std::u16string& name) {
        // wParam 1 asks for an add of the name in lParam; the Delete tests send wParam 0 with no
        // name.
        picker.SendMessage(kCategoryBarMsg, 1, reinterpret_cast<LPARAM>(name.c_str()));
    }
    std::vector<user::testhooks::Call> CallsOf(const std::string& kind) {
        std::vector<user::testhooks::Call> calls;
        for (const auto& c : t.Calls())
            if (c.kind == kind) calls.push_back(c);
        return calls;
    }
    device::ScopedTempDevice device;  // a device of its own: the input panel's state is kept in it
    display::TestHarness t;
    CHost host;
    Store store;
};

TEST(CategoryNames, SplitAtTheSeparator) {
    struct Case {
        std::u16string text, separator;
        std::vector<std::u16string> names;
    };
    // The separator must match whole, so ", " leaves "Work,Home" in one piece. Empty text gives no
    // names, a trailing separator gives an empty last name, and blanks around names are kept.
    const Case cases[] = {
        {u"", u", ", {}},
        {u"Work", u", ", {u"Work"}},
        {u"Work, Home", u", ", {u"Work", u"Home"}},
        {u"Work,Home", u", ", {u"Work,Home"}},
        {u"Work,Home", u",", {u"Work", u"Home"}},
        {u"Work, ", u", ", {u"Work", u""}},
        {u" Friends,Work", u",", {u" Friends", u"Work"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitAtSeparator(c.text, c.separator), c.names);
}

TEST(CategoryNames, TasksTrimAndCut) {
    // "  Work, x" is cut at the comma and trimmed to "Work". "   ;abc" is cut at the semicolon,
    // leaving only blanks, so the result is empty. "a;b,c" gives "a".
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"  Work, x", u"Work"},    {u"   ;abc", u""}, {u"a;b,c", u"a"},
        {u" деловые ", u"деловые"}, {u"   ", u""},     {u"x,", u"x"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TrimAndCutCategoryName(in), out) << std::string(in.begin(), in.end());
}

TEST_F(PickerTest, ListsEveryNameAndTicksTheItemsOnes) {
    for (PimBuild build : {PimBuild::Tasks, PimBuild::Contacts}) {
        store.all = {u"Деловые", u"Личные", u"Work"};
        // Each build's item is joined with its own separator and lists Work first, so the
        // write-back shows the list's order instead.
        store.item = build == PimBuild::Tasks ? u"Work, Деловые" : u"Work,Деловые";
        auto picker = Open(build);
        EXPECT_EQ(Rows(*picker), store.all);
        EXPECT_TRUE(picker->List().GetCheck(0));
        EXPECT_FALSE(picker->List().GetCheck(1));
        EXPECT_TRUE(picker->List().GetCheck(2));
        EXPECT_EQ(picker->GetMode(), CCategoryPicker::kSelectMode);
        EXPECT_FALSE(picker->Bar().IsWindowVisible());
        // These ids, styles and widths are the values each build's table gives its list.
        EXPECT_EQ(picker->List().GetDlgCtrlID(), build == PimBuild::Tasks ? 9867 : 9000);
        EXPECT_EQ(picker->List().GetStyle(), build == PimBuild::Tasks ? 0x50004009u : 0x5000400du);
        EXPECT_EQ(ListView_GetColumnWidth(picker->List().m_hWnd, 0), build == PimBuild::Tasks ? 225 : 220);
        EXPECT_EQ(picker->Tabs().GetTabCount(), 2);
        picker->DestroyWindow();
        // Written back in list order, whatever order the item had.
        EXPECT_EQ(store.item, build == PimBuild::Tasks ? u"Деловые, Work" : u"Деловые,Work");
        // By the time the picker is destroyed, the tasks build is expected to have written the
        // item once and the contacts build twice.
        EXPECT_EQ(store.itemWrites, build == PimBuild::Tasks ? 1 : 2);
    }
}

TEST_F(PickerTest, TickingSetsTheItemJoinedByTheBuildsSeparator) {
    struct Case {
        PimBuild build;
        std::vector<int> ticked;
        std::u16string item;
    };
    const Case cases[] = {
        {PimBuild::Tasks, {0, 2}, u"A, C"},
        {PimBuild::Tasks, {}, u""},
        {PimBuild::Contacts, {0, 2}, u"A,C"},
        {PimBuild::Contacts, {1}, u"B"},
    };
    for (const Case& c : cases) {
        store.all = {u"A", u"B", u"C"};
        store.item = u"B";
        auto picker = Open(c.build);
        // The item's "B" ticks row 1 on open, so it is cleared before the case's own ticks.
        picker->List().SetCheck(1, FALSE);
        for (int row : c.ticked) picker->List().SetCheck(row, TRUE);
        // Destroying the picker writes the ticked names into the item.
        picker.reset();
        EXPECT_EQ(store.item, c.item);
    }
}

TEST_F(PickerTest, TheTabsSwitchModesAndLayOutTheBuildsGeometry) {
    struct Case {
        PimBuild build;
        int editTop, editHeight, selectTop, selectHeight;
        DWORD editExStyle;
    };
    // The host is 268 high.
    const Case cases[] = {
        {PimBuild::Tasks, 34, 268 - 51, 1, 268 - 23, 0},
        {PimBuild::Contacts, 45, 268 - 65, 1, 268 - 21, LVS_EX_FULLROWSELECT},
    };
    for (const Case& c : cases) {
        auto picker = Open(c.build);
        // Tab 1 is the edit tab. Its rect is in strip coordinates, so adding the strip's
        // host-relative top and the host's 26 gives the y to tap.
        CRect tab = picker->Tabs().GetTabRect(1);
        CRect strip;
        picker->Tabs().GetWindowRect(&strip);
        host.ScreenToClient(&strip);
        t.Tap(tab.CenterPoint().x, strip.top + 26 + tab.CenterPoint().y);
        t.PumpUntilIdle();
        EXPECT_EQ(picker->GetMode(), CCategoryPicker::kEditMode);
        EXPECT_TRUE(picker->Bar().IsWindowVisible());
        CRect list;
        picker->List().GetWindowRect(&list);
        picker->ScreenToClient(&list);
        EXPECT_EQ(list.top, c.editTop);
        EXPECT_EQ(list.Height(), c.editHeight);
        EXPECT_EQ(picker->List().SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE), LRESULT(c.editExStyle));
        CRect bar;
        picker->Bar().GetWindowRect(&bar);
        picker->ScreenToClient(&bar);
        EXPECT_EQ(bar.top, 1);
        EXPECT_LE(bar.bottom, c.editTop) << "the bar lies above the edit-mode list";

        tab = picker->Tabs().GetTabRect(0);
        picker->Tabs().GetWindowRect(&strip);
        host.ScreenToClient(&strip);
        t.Tap(tab.CenterPoint().x, strip.top + 26 + tab.CenterPoint().y);
        t.PumpUntilIdle();
        EXPECT_EQ(picker->GetMode(), CCategoryPicker::kSelectMode);
        EXPECT_FALSE(picker->Bar().IsWindowVisible());
        picker->List().GetWindowRect(&list);
        picker->ScreenToClient(&list);
        EXPECT_EQ(list.top, c.selectTop);
        EXPECT_EQ(list.Height(), c.selectHeight);
        // Back in select mode, both builds show the same extended style, whatever edit mode set.
        EXPECT_EQ(picker->List().SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE), LRESULT(0x2C));
    }
}

TEST_F(PickerTest, TasksAddTrimsCutsAndRefusesDuplicates) {
    store.all = {u"Деловые"};
    auto picker = Open(PimBuild::Tasks);
    // Cut at the comma and trimmed to "Work", then appended: one list write.
    Add(*picker, u"  Work, x");
    EXPECT_EQ(store.all, (std::vector<std::u16string>{u"Деловые", u"Work"}));
    EXPECT_EQ(store.listWrites, 1);
    // Nothing is left after trimming: one beep and no write.
    Add(*picker, u"   ;abc");
    EXPECT_EQ(CallsOf("beep").size(), 1u);
    Add(*picker, u"");  // empty before trimming: no beep
    EXPECT_EQ(CallsOf("beep").size(), 1u);
    // A duplicate shows the tasks build's own text and writes nothing.
    Add(*picker, u"Work");
    ASSERT_EQ(CallsOf("messagebox").size(), 1u);
    EXPECT_EQ(CallsOf("messagebox")[0].text, u"Категория с таким именем уже существует \r\n Введите другое имя!");
    Add(*picker, u"деловые");  // the comparison is exact
    // The new name is appended last and unticked. listWrites of 2 shows the refused adds wrote
    // nothing.
    EXPECT_EQ(Rows(*picker), (std::vector<std::u16string>{u"Деловые", u"Work", u"деловые"}));
    EXPECT_EQ(store.all, Rows(*picker));
    EXPECT_EQ(store.listWrites, 2);
    EXPECT_FALSE(picker->List().GetCheck(2));
}

TEST_F(PickerTest, ContactsAddTakesTheNameAsTyped) {
    store.all = {u"Work"};
    auto picker = Open(PimBuild::Contacts);
    // Contacts keeps the leading blank.
    Add(*picker, u" Friends");
    EXPECT_EQ(store.all, (std::vector<std::u16string>{u"Work", u" Friends"}));
    Add(*picker, u"Work");
    ASSERT_EQ(CallsOf("messagebox").size(), 1u);
    // The contacts duplicate text comes from the build's string id in the test resources.
    EXPECT_EQ(CallsOf("messagebox")[0].text, u"Exist same one!");
    // Contacts neither trims nor cuts, so ";" and blanks go in as typed, without a beep.
    Add(*picker, u"   ;abc");
    EXPECT_TRUE(CallsOf("beep").empty());
    EXPECT_EQ(store.all.back(), u"   ;abc");
}

TEST_F(PickerTest, DeleteTakesEverySelectedRowAndDropsItFromTheItem) {
    store.all = {u"A", u"B", u"C", u"D"};
    store.item = u"B, D";
    auto picker = Open(PimBuild::Tasks);
    // B and C are selected. One Delete (wParam 0) removes both rows and writes the list once.
    for (int row : {1, 2}) picker->List().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    picker->SendMessage(kCategoryBarMsg, 0, 0);
    EXPECT_EQ(Rows(*picker), (std::vector<std::u16string>{u"A", u"D"}));
    EXPECT_EQ(store.all, Rows(*picker));
    EXPECT_EQ(store.listWrites, 1);
    picker.reset();
    // The item's B goes with its row; D stays.
    EXPECT_EQ(store.item, u"D");
}

TEST_F(PickerTest, ANameMissingFromTheListStopsTheDeleteUnsaved) {
    for (PimBuild build : {PimBuild::Tasks, PimBuild::Contacts}) {
        store.all = {u"A", u"B"};
        // The store lives across the loop, so the counter is reset for each build.
        store.listWrites = 0;
        auto picker = Open(build);
        // Emptying the stored list after opening, then adding a Ghost row only to the control,
        // leaves the selected name absent from the stored list.
        store.all.clear();
        picker->List().InsertItem(2, u"Ghost");
        picker->List().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        t.PumpUntilIdle();
        const size_t before = CallsOf("messagebox").size();
        picker->SendMessage(kCategoryBarMsg, 0, 0);
        ASSERT_EQ(CallsOf("messagebox").size(), before + 1);
        EXPECT_EQ(CallsOf("messagebox").back().text,
                  build == PimBuild::Tasks ? u"Ошибка! Нет в спис" : u"Not in List !");
        // The delete stops at the message, so the stored list is not written.
        EXPECT_EQ(store.listWrites, 0);
    }
}

TEST_F(PickerTest, TheBarsButtonsReportToThePicker) {
    for (PimBuild build : {PimBuild::Tasks, PimBuild::Contacts}) {
        const PickerBuildParams& p = ParamsOf(build).picker;
        store.all = {u"A"};
        auto picker = Open(build);
        // Text is put in the bar's entry, then Add is clicked as a BN_CLICKED command; afterwards
        // the entry is empty.
        picker->Bar().SetDlgItemText(int(p.barEditId), u"New");
        picker->Bar().SendMessage(WM_COMMAND, MAKEWPARAM(p.barAddId, BN_CLICKED), 0);
        EXPECT_EQ(store.all, (std::vector<std::u16string>{u"A", u"New"}));
        CString left;
        picker->Bar().GetDlgItemText(int(p.barEditId), left);
        EXPECT_TRUE(left.IsEmpty());
        picker->List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        // Delete removes the selected row 0, A.
        picker->Bar().SendMessage(WM_COMMAND, MAKEWPARAM(p.barDeleteId, BN_CLICKED), 0);
        EXPECT_EQ(store.all, (std::vector<std::u16string>{u"New"}));
    }
}

TEST_F(PickerTest, TheEntryShowsTheInputPanelAndTheTasksBuildHidesIt) {
    for (PimBuild build : {PimBuild::Tasks, PimBuild::Contacts}) {
        const PickerBuildParams& p = ParamsOf(build).picker;
        // The panel is put down first so each build starts from the same state.
        SipShowIM(SIPF_OFF);
        auto picker = Open(build);
        SIPINFO info{};
        info.cbSize = sizeof info;
        ASSERT_TRUE(SipGetInfo(&info));
        EXPECT_FALSE(info.fdwFlags & SIPF_ON) << "the hidden bar brings no panel up";
        // The bar is shown by hand, because the picker opens in select mode with the bar hidden.
        picker->Bar().ShowWindow(SW_SHOW);
        picker->Bar().SendMessage(WM_COMMAND, MAKEWPARAM(p.barEditId, EN_SETFOCUS), 0);
        ASSERT_TRUE(SipGetInfo(&info));
        EXPECT_TRUE(info.fdwFlags & SIPF_ON);
        picker->Bar().SendMessage(WM_COMMAND, MAKEWPARAM(p.barEditId, EN_KILLFOCUS), 0);
        ASSERT_TRUE(SipGetInfo(&info));
        // Losing the focus lowers the panel in tasks (hidePanelOnLeave) and leaves it up in
        // contacts.
        EXPECT_EQ(bool(info.fdwFlags & SIPF_ON), build == PimBuild::Contacts);
    }
}

TEST_F(PickerTest, TheContactsBarPaintsOnWhite) {
    auto picker = Open(PimBuild::Contacts);
    HDC dc = GetDC(picker->Bar().m_hWnd);
    // The brush the bar returns for WM_CTLCOLORDLG is read back with GetObjectW to check its
    // colour.
    const HBRUSH brush = reinterpret_cast<HBRUSH>(
        picker->Bar().SendMessage(WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), LPARAM(picker->Bar().m_hWnd)));
    ReleaseDC(picker->Bar().m_hWnd, dc);
    LOGBRUSH lb{};
    ASSERT_TRUE(GetObjectW(brush, sizeof lb, &lb));
    EXPECT_EQ(lb.lbColor, RGB(255, 255, 255));
}

}  // namespace
