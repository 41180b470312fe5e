/*
 * Tests the LISTBOX class through its messages and through the harness's taps, drags and keys. The
 * parent procedure writes into the Owner that the global g_owner points to, which SetUp sets
 * before creating the parent and TearDown clears after destroying it; messages arriving with no
 * test running fall through to DefWindowProc. The parent logs WM_COMMAND codes and configured
 * WM_VKEYTOITEM answers, keeps copies of WM_DRAWITEM structures and the data of deleted items, and
 * answers measuring and comparing. TakeLog empties the log as it returns it, so each check sees
 * only what happened since the previous take.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/controls/listbox_internal.h"
#include "platform/controls/standard.h"
#include "platform/controls/tests/parent_probe.h"
#include "platform/user/control_defs.h"
#include "platform/user/scroll.h"
#include "platform/display/harness.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/testing.h"

namespace {

// What the list's parent heard, and how it answers owner drawing.
struct Owner {
    std::vector<std::string> log;  // notifications and owner messages, in order
    std::vector<DRAWITEMSTRUCT> drawn;
    std::vector<ULONG_PTR> deleted;
    // Height given to items whose data is zero.
    int measureHeight = 20;
    int measured = 0;
    // Any other value is returned as the answer and the key is logged.
    LRESULT vkeyAnswer = 99;  // 99: not handled (DefWindowProc)
};
Owner* g_owner = nullptr;

LRESULT CALLBACK OwnerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (!g_owner) return DefWindowProcW(h, msg, w, l);
    switch (msg) {
        // The code is cast to int16_t so codes with the high bit set, such as LBN_ERRSPACE, log as
        // negative numbers, matching kErrSpace.
        case WM_COMMAND: g_owner->log.push_back("cmd " + std::to_string(int16_t(HIWORD(w)))); return 0;
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
            ++g_owner->measured;
            // Variable items: as high as their data says.
            mis->itemHeight = mis->itemData ? UINT(mis->itemData) : UINT(g_owner->measureHeight);
            return TRUE;
        }
        // The structure is copied, so tests can inspect it after the pump has finished.
        case WM_DRAWITEM: g_owner->drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l)); return TRUE;
        case WM_DELETEITEM: g_owner->deleted.push_back(reinterpret_cast<DELETEITEMSTRUCT*>(l)->itemData); return TRUE;
        case WM_VKEYTOITEM:
            if (g_owner->vkeyAnswer == 99) break;
            // Logs the virtual key from the low word and the caret index from the high word.
            g_owner->log.push_back("vkey " + std::to_string(LOWORD(w)) + " at " + std::to_string(HIWORD(w)));
            return g_owner->vkeyAnswer;
        case WM_COMPAREITEM: {
            auto* cis = reinterpret_cast<COMPAREITEMSTRUCT*>(l);
            // Orders items by their data as numbers: -1, 0 or 1.
            return cis->itemData1 < cis->itemData2 ? -1 : cis->itemData1 > cis->itemData2 ? 1 : 0;
        }
        default: break;
    }
    return DefWindowProcW(h, msg, w, l);
}

class ListBoxTest : public ::testing::Test {
protected:
    device::ScopedTempDevice device_;
    display::TestHarness t_;
    gdi::testing::ScopedTestFont font_;
    Owner owner_;
    HWND parent_ = nullptr;

    void SetUp() override {
        g_owner = &owner_;
        parent_ = controls::testing::TopLevelWindow(u"ListOwner", OwnerProc);
    }
    void TearDown() override {
        DestroyWindow(parent_);
        g_owner = nullptr;
    }

    HWND List(DWORD style, int height = 130) {
        // Child id 7 is what the owner-draw test expects as CtlID.
        HWND h = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, 120, height,
                                 parent_, reinterpret_cast<HMENU>(intptr_t(7)), nullptr, nullptr);
        t_.PumpUntilIdle();
        return h;
    }
    static LRESULT Add(HWND list, const char16_t* text) {
        return SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    static std::u16string Text(HWND list, int i) {
        // Zero-filled, so an index that fails leaves an empty text.
        WCHAR buf[64] = {};
        SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
        return buf;
    }
    // A tap on item i (screen coordinates from LB_GETITEMRECT).
    void TapItem(HWND list, int i) {
        RECT r;
        // LB_GETITEMRECT gives client coordinates; the tap needs screen ones.
        SendMessageW(list, LB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(list, &p);
        t_.Tap(p.x, p.y);
    }
    std::vector<int> Selected(HWND list) {
        // A list without multiple selection answers LB_ERR; the clamp to 0 turns that into an
        // empty vector.
        int n = int(SendMessageW(list, LB_GETSELCOUNT, 0, 0));
        std::vector<int> out(size_t(std::max(n, 0)));
        SendMessageW(list, LB_GETSELITEMS, WPARAM(out.size()), reinterpret_cast<LPARAM>(out.data()));
        return out;
    }
    std::vector<std::string> TakeLog() { return std::exchange(owner_.log, {}); }
};

const std::string kSelChange = "cmd " + std::to_string(LBN_SELCHANGE);
const std::string kDblClk = "cmd " + std::to_string(LBN_DBLCLK);
// Built with the same int16_t cast as OwnerProc, so the strings match.
const std::string kErrSpace = "cmd " + std::to_string(int16_t(LBN_ERRSPACE));

TEST_F(ListBoxTest, SortedListKeepsItemDataWithItsText) {
    HWND list = List(LBS_SORT | LBS_NOTIFY);
    struct Entry {
        const char16_t* text;
        ULONG_PTR data;
    };
    const Entry entries[] = {{u"pear", 1}, {u"Apple", 2}, {u"banana", 3}, {u"apple", 4}, {u"Яблоко", 5}, {u"вишня", 6}};
    for (const Entry& e : entries) {
        LRESULT at = Add(list, e.text);
        ASSERT_GE(at, 0);
        SendMessageW(list, LB_SETITEMDATA, WPARAM(at), LPARAM(e.data));
    }
    // Case is ignored; equal texts keep their order of adding; the data
    // moved with every later insertion.
    const Entry sorted[] = {{u"Apple", 2}, {u"apple", 4}, {u"banana", 3}, {u"pear", 1}, {u"вишня", 6}, {u"Яблоко", 5}};
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Text(list, i), sorted[i].text) << i;
        EXPECT_EQ(ULONG_PTR(SendMessageW(list, LB_GETITEMDATA, WPARAM(i), 0)), sorted[i].data) << i;
        EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0), LRESULT(std::u16string(sorted[i].text).size()));
    }
    // Inserting at a place is not sorted; deleting closes the gap.
    EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"zebra")), 0);
    EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 0, 0), 6);
    // Index 9 is past the count, and after the deletion 6 is one past the last item.
    EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(u"x")), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 6, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, WPARAM(-1), 0), LB_ERR);
    EXPECT_TRUE(owner_.log.empty());  // nothing of this is the user's doing
}

TEST_F(ListBoxTest, FindingTexts) {
    HWND list = List(0);
    // Indexes: Alpha 0, beta 1, Bet 2, alphabet 3, Gamma 4.
    for (const char16_t* s : {u"Alpha", u"beta", u"Bet", u"alphabet", u"Gamma"}) Add(list, s);
    struct Case {
        UINT msg;
        int start;
        const char16_t* text;
        LRESULT found;
    };
    // LB_FINDSTRING matches a prefix, ignoring case. A start of 0 looks first at 1, so "al" finds
    // alphabet at 3; from 3 it wraps to Alpha. "bet" as a prefix finds beta first, while the exact
    // search finds Bet.
    const Case cases[] = {
        {LB_FINDSTRING, -1, u"al", 0},
        {LB_FINDSTRING, 0, u"al", 3},  // from after the start
        {LB_FINDSTRING, 3, u"AL", 0},  // wraps round
        {LB_FINDSTRING, -1, u"bet", 1},
        {LB_FINDSTRINGEXACT, -1, u"bet", 2},
        {LB_FINDSTRINGEXACT, -1, u"gam", LB_ERR},
        {LB_FINDSTRING, -1, u"zz", LB_ERR},
        {LB_FINDSTRING, 99, u"g", 4},  // a start beyond the end searches all
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageW(list, c.msg, WPARAM(c.start), reinterpret_cast<LPARAM>(c.text)), c.found)
            << Utf16ToUtf8(c.text) << " from " << c.start;
    // LB_SELECTSTRING searches like LB_FINDSTRING and selects what it finds.
    EXPECT_EQ(SendMessageW(list, LB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"g")), 4);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 4);
}

TEST_F(ListBoxTest, SingleSelectionFollowsTapsAndKeysAndTellsOnlyOfTheUsersChanges) {
    HWND list = List(LBS_NOTIFY);
    for (const char16_t* s : {u"one", u"two", u"three", u"four"}) Add(list, s);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(SendMessageW(list, LB_SETSEL, TRUE, 1), LB_ERR);  // a multiple-selection message
    // Selecting by message sends no LBN_SELCHANGE.
    EXPECT_TRUE(TakeLog().empty());

    // The tap also focuses the list, so the keys below go to it.
    TapItem(list, 1);
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageW(list, LB_GETSEL, 2, 0), 0);
    std::vector<std::string> log = TakeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), kSelChange), 1);

    t_.Key("Down");
    t_.Key("End");
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
    t_.Type(u"t");  // the next item starting with "t" after the focus, round the end
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    log = TakeLog();
    // Down selects 2 and End selects 3. "t" searches from 3 round the end, passing "one", and
    // selects "two" at 1: three changes.
    EXPECT_EQ(std::count(log.begin(), log.end(), kSelChange), 3);

    t_.Advance(2000);  // not a double tap with the first one
    TapItem(list, 1);  // the same item again: no change to tell
    EXPECT_TRUE(TakeLog().empty());
    // A second tap soon after on the same place is a double tap.
    RECT r;
    SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    POINT p{20, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    t_.Tap(p.x, p.y);
    t_.Tap(p.x, p.y);
    log = TakeLog();
    // Item 0 was not selected, so the first tap logs a change and the second, at the same point,
    // ends the log with the double tap.
    EXPECT_EQ(log.back(), kDblClk);

    // Clearing with -1 returns LB_ERR and still leaves nothing selected.
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, WPARAM(-1), 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ListBoxTest, MultipleSelectionTogglesEachTappedItem) {
    HWND list = List(LBS_MULTIPLESEL | LBS_NOTIFY);
    for (const char16_t* s : {u"a", u"b", u"c", u"d", u"e"}) Add(list, s);
    // LB_SETCURSEL belongs to single selection and is refused here.
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 1, 0), LB_ERR);
    TapItem(list, 1);
    TapItem(list, 3);
    TapItem(list, 4);
    TapItem(list, 3);
    // Each tap toggles its item, so the second tap on 3 deselects it; the focus stays on 3.
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 4}));
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);  // the focus item
    // Space toggles the focus item; the arrows move only the focus.
    t_.Key("Up");
    t_.Key("Space");
    // Up moves the focus to 2 without selecting; Space selects it.
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 2, 4}));
    // Index -1 applies the change to every item.
    EXPECT_EQ(SendMessageW(list, LB_SETSEL, TRUE, -1), LB_OKAY);
    EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 5);
    // The range 1..3 is deselected because the last index comes first, leaving 0 and 4.
    EXPECT_EQ(SendMessageW(list, LB_SELITEMRANGEEX, 3, 1), LB_OKAY);  // last before first: deselect
    EXPECT_EQ(Selected(list), (std::vector<int>{0, 4}));
    // Deleting a selected item moves the later selections up.
    SendMessageW(list, LB_DELETESTRING, 0, 0);
    // Item 4 moves up to 3 and stays selected.
    EXPECT_EQ(Selected(list), (std::vector<int>{3}));
}

TEST_F(ListBoxTest, ExtendedSelectionTakesRangesWithShiftAndSinglesWithCtrl) {
    HWND list = List(LBS_EXTENDEDSEL | LBS_NOTIFY);
    for (const char16_t* s : {u"a", u"b", u"c", u"d", u"e", u"f"}) Add(list, s);
    TapItem(list, 1);
    t_.KeyDown(VK_SHIFT);
    TapItem(list, 3);
    t_.KeyUp(VK_SHIFT);
    // The plain tap set the anchor at 1; Shift+tap selects from the anchor to 3.
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 2, 3}));
    t_.KeyDown(VK_CONTROL);
    TapItem(list, 5);
    TapItem(list, 2);
    t_.KeyUp(VK_CONTROL);
    // Ctrl+tap toggles one item and keeps the rest: 5 is added, 2 removed.
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 3, 5}));
    TapItem(list, 0);  // a plain tap: that item alone
    EXPECT_EQ(Selected(list), (std::vector<int>{0}));
    t_.Key("Shift+Down");
    t_.Key("Shift+Down");
    EXPECT_EQ(Selected(list), (std::vector<int>{0, 1, 2}));
    // Shift+Down moves the caret while the anchor stays at 0.
    EXPECT_EQ(SendMessageW(list, LB_GETANCHORINDEX, 0, 0), 0);
    EXPECT_EQ(SendMessageW(list, LB_GETCARETINDEX, 0, 0), 2);
    // A drag extends from where the pen went down.
    RECT a, b;
    SendMessageW(list, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&a));
    SendMessageW(list, LB_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&b));
    POINT from{20, (a.top + a.bottom) / 2}, to{20, (b.top + b.bottom) / 2};
    ClientToScreen(list, &from);
    ClientToScreen(list, &to);
    t_.Drag(from.x, from.y, to.x, to.y);
    // The drag's range replaces the earlier selection.
    EXPECT_EQ(Selected(list), (std::vector<int>{3, 4, 5}));
}

TEST_F(ListBoxTest, OwnerDrawnFixedListAsksItsOwnerToMeasureDrawCompareAndDelete) {
    owner_.measureHeight = 22;
    HWND list = List(LBS_OWNERDRAWFIXED | LBS_SORT, 100);
    // A fixed-height list asks its owner only once, for every item.
    EXPECT_EQ(owner_.measured, 1);  // once, for every item
    EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 22);
    // Without LBS_HASSTRINGS the "text" is the item's data, sorted by WM_COMPAREITEM.
    for (ULONG_PTR d : {30u, 10u, 20u}) SendMessageW(list, LB_ADDSTRING, 0, LPARAM(d));
    // The data were added as 30, 10, 20 and come out as 10, 20, 30 because of OwnerProc's
    // comparison.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, WPARAM(i), 0), LRESULT((i + 1) * 10));
    ULONG_PTR got = 0;
    // LB_GETTEXT copies the item's data and returns its size in 2-byte characters.
    EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(&got)), LRESULT(sizeof got / 2));
    EXPECT_EQ(got, 20u);
    // Item data 30 is found at index 2.
    EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, WPARAM(-1), 30), 2);
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    t_.PumpUntilIdle();
    owner_.drawn.clear();
    InvalidateRect(list, nullptr, FALSE);
    t_.PumpUntilIdle();
    ASSERT_EQ(owner_.drawn.size(), 3u);
    // Three items drawn in index order, each 22 pixels high, so item 1 spans 22..44.
    const DRAWITEMSTRUCT& d = owner_.drawn[1];
    EXPECT_EQ(d.CtlType, UINT(ODT_LISTBOX));
    EXPECT_EQ(d.CtlID, 7u);
    EXPECT_EQ(d.itemID, 1u);
    EXPECT_EQ(d.itemData, 20u);
    EXPECT_TRUE(d.itemState & ODS_SELECTED);
    EXPECT_FALSE(owner_.drawn[0].itemState & ODS_SELECTED);
    EXPECT_EQ(d.rcItem.top, 22);
    EXPECT_EQ(d.rcItem.bottom, 44);
    // Every removed item is announced with its data.
    SendMessageW(list, LB_DELETESTRING, 0, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    SendMessageW(list, LB_ADDSTRING, 0, 99);
    DestroyWindow(list);
    // The deleted data come in that order: 10 from the delete, then 30 and 20 from the reset, then
    // 99 when the list is destroyed.
    EXPECT_EQ(owner_.deleted, (std::vector<ULONG_PTR>{10, 30, 20, 99}));
}

TEST_F(ListBoxTest, VariableHeightItemsLayOutOneBelowTheOther) {
    HWND list = List(LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | WS_VSCROLL, 60);
    // The test owner measures each item as high as its data says: the data
    // travels with the add through WM_MEASUREITEM only when there are no
    // strings, so the heights are set here instead.
    for (const char16_t* s : {u"a", u"b", u"c", u"d"}) Add(list, s);
    const int heights[] = {10, 30, 15, 25};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(SendMessageW(list, LB_SETITEMHEIGHT, WPARAM(i), heights[i]), LB_OKAY);
    // 256 is refused; the four heights set above are all accepted.
    EXPECT_EQ(SendMessageW(list, LB_SETITEMHEIGHT, 0, 256), LB_ERR);
    RECT r;
    SendMessageW(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    // Item 2 starts below 10 + 30 = 40 pixels and is 15 high.
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.bottom, 55);
    // y = 39 is the last row of item 1 (10..40); the high word 0 says the point lies in the client
    // area.
    EXPECT_EQ(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 39)), MAKELONG(1, 0));
    EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 3, 0), 25);
    // Keeping the last item in view scrolls until it fits whole.
    SendMessageW(list, LB_SETCURSEL, 3, 0);
    // With item 2 on top, items 2 and 3 take 15 + 25 = 40 pixels. With item 1 on top they would
    // need 70, more than the 60-pixel list.
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 2);
    // Item 2 covers 0..15 from the top, so y = 20 falls in item 3.
    EXPECT_EQ(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 20)), MAKELONG(3, 0));
}

TEST_F(ListBoxTest, AFullListRefusesAnotherItemWithErrSpace) {
    HWND list = List(0);  // even without LBS_NOTIFY the parent hears of it
    // Asking to prepare room for more items than kMaxListItems is refused at once.
    EXPECT_EQ(SendMessageW(list, LB_INITSTORAGE, controls::kMaxListItems + 1, 0), LB_ERRSPACE);
    // Redraw is off, so the adds below do not repaint the list.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < controls::kMaxListItems; ++i)
        ASSERT_EQ(SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x")), i);
    EXPECT_EQ(SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one too many")), LB_ERRSPACE);
    EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"again")), LB_ERRSPACE);
    // Both refusals reach the parent as LBN_ERRSPACE.
    EXPECT_EQ(owner_.log, (std::vector<std::string>{kErrSpace, kErrSpace}));
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), controls::kMaxListItems);
    SendMessageW(list, LB_DELETESTRING, 0, 0);
    // With one item gone the next add succeeds and lands at the end.
    EXPECT_EQ(SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"room again")),
              controls::kMaxListItems - 1);
}

TEST_F(ListBoxTest, ScrollBarAndKeysMoveTheTopItem) {
    HWND list = List(WS_VSCROLL | LBS_NOTIFY, 70);
    // Integral height: the list was cut down to whole items.
    RECT c;
    GetClientRect(list, &c);
    int h = int(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(c.bottom % h, 0);
    int rows = int(c.bottom) / h;
    for (int i = 0; i < 20; ++i) Add(list, (u"item " + Utf8ToUtf16(std::to_string(i))).c_str());
    t_.PumpUntilIdle();  // the bar follows when the list paints
    SCROLLINFO si{sizeof si, SIF_ALL};
    GetScrollInfo(list, SB_VERT, &si);
    // The range covers the 20 items, 0 to 19, and a page is as many items as the list shows whole.
    EXPECT_EQ(si.nMax, 19);
    EXPECT_EQ(si.nPage, UINT(rows));
    struct Step {
        WORD code;
        int pos;
        int top;
    };
    // A page down from top 1 lands on rows, a move of rows - 1. Line down at the bottom stays
    // there, and a thumb position of 99 is clamped to the last full page, 20 - rows. The bar's
    // position follows the top index at every step.
    const Step steps[] = {{SB_LINEDOWN, 0, 1}, {SB_PAGEDOWN, 0, rows},           {SB_THUMBTRACK, 7, 7},
                          {SB_LINEUP, 0, 6},   {SB_BOTTOM, 0, 20 - rows},        {SB_LINEDOWN, 0, 20 - rows},
                          {SB_TOP, 0, 0},      {SB_THUMBPOSITION, 99, 20 - rows}};
    for (const Step& s : steps) {
        SendMessageW(list, WM_VSCROLL, MAKEWPARAM(s.code, WORD(s.pos)), 0);
        EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), s.top) << s.code;
        EXPECT_EQ(GetScrollPos(list, SB_VERT), s.top) << s.code;
    }
    SendMessageW(list, LB_SETTOPINDEX, 0, 0);
    SetFocus(list);
    t_.Key("End");
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 19);
    // End selects the last item and scrolls so that it sits on the bottom row.
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 20 - rows);
    t_.Key("PageUp");
    // Page Up moves the selection by rows - 1, like the scroll bar's page.
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 19 - (rows - 1));
    // Index 20 is past the last item.
    EXPECT_EQ(SendMessageW(list, LB_SETTOPINDEX, 20, 0), LB_ERR);
}

TEST_F(ListBoxTest, AWantKeyboardListAsksItsOwnerFirst) {
    HWND list = List(LBS_WANTKEYBOARDINPUT | LBS_NOTIFY);
    for (const char16_t* s : {u"a", u"b", u"c"}) Add(list, s);
    SetFocus(list);
    SendMessageW(list, LB_SETCURSEL, 2, 0);
    // The owner still answers 99, so DefWindowProc replies and the list moves up itself.
    t_.Key("Up");  // not handled: the list's own way
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    owner_.vkeyAnswer = 0;  // go to item 0, whatever the key
    t_.Key("Down");
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
    owner_.vkeyAnswer = -2;  // the owner did everything
    t_.Key("End");
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
    std::vector<std::string> log = TakeLog();
    // Only the Down pressed while the caret was on 1 is counted; the End is logged too, but with
    // the caret on 0.
    EXPECT_EQ(std::count(log.begin(), log.end(), "vkey " + std::to_string(VK_DOWN) + " at 1"), 1);
}

}  // namespace
