/*
 * Drives a list view through a fixture that creates it as a child of a ParentProbe window, fills
 * it with columns and items, and works it with harness taps, typed keys and clock advances. Each
 * test sets the probe's onNotify or onItem hook before pumping the harness, so it sees the
 * notifications and owner-draw calls from the first paint on. It then checks the results through
 * the ListView_ macros. The tests cover label editing, check boxes, owner-drawn scrolling,
 * selection styles, callback texts, sorting, per-view hit testing, header clicks and image-list
 * index checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/control.h"
#include "platform/controls/listview.h"
#include "platform/controls/tests/parent_probe.h"
#include "platform/display/harness.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/testing.h"
#include "platform/user/scroll.h"

namespace {

using controls::testing::ParentProbe;

class ListViewTest : public ::testing::Test {
protected:
    // The fixtures are declared in this order, so they are built in this order and torn down in
    // reverse. The device and harness therefore outlive the font and the probe window.
    device::ScopedTempDevice device_;
    display::TestHarness t_;
    gdi::testing::ScopedTestFont font_;
    ParentProbe parent_;

    // The control gets ID 21 and the probe window as its parent. EXPECT_TRUE records a failed
    // creation but does not stop the test, so a null handle is still returned.
    HWND Make(DWORD style, int x = 0, int y = 0, int w = 220, int h = 200) {
        HWND lv = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_.hwnd(),
                                  reinterpret_cast<HMENU>(21), nullptr, nullptr);
        EXPECT_TRUE(lv);
        return lv;
    }

    static void AddColumn(HWND lv, const char16_t* text, int width) {
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.pszText = const_cast<LPWSTR>(text);
        col.cx = width;
        // Index 100 lies past any column count these tests reach, so each new column lands after
        // the existing ones. The header test relies on this: "Size" becomes subitem 1 after
        // "Name".
        ListView_InsertColumn(lv, 100, &col);
    }

    static int Add(HWND lv, const std::u16string& text, LPARAM param = 0) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        // Using the current count as the index appends the item. Under LVS_SORTASCENDING the
        // returned index can differ, as the sorted test shows.
        item.iItem = ListView_GetItemCount(lv);
        item.pszText = const_cast<LPWSTR>(text.c_str());
        item.lParam = param;
        return ListView_InsertItem(lv, &item);
    }

    static std::u16string Text(HWND lv, int i, int sub = 0) {
        // The 64-character buffer truncates longer texts. The zero initialisation keeps the result
        // terminated even if nothing is written.
        WCHAR buf[64] = {};
        ListView_GetItemText(lv, i, sub, buf, 64);
        return buf;
    }

    // The screen point in the middle of an item's part.
    static POINT At(HWND lv, int i, int part) {
        RECT r;
        ListView_GetItemRect(lv, i, &r, part);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(lv, &p);
        return p;
    }

    // The tap goes to the centre of the label part by default, where a second tap can start a
    // label edit.
    void TapItem(HWND lv, int i, int part = LVIR_LABEL) {
        POINT p = At(lv, i, part);
        t_.Tap(p.x, p.y);
    }
};

TEST_F(ListViewTest, LabelEditDeliversTheTypedText) {
    HWND lv = Make(LVS_REPORT | LVS_EDITLABELS | LVS_SINGLESEL);
    AddColumn(lv, u"Name", 150);
    for (auto s : {u"Alpha", u"Beta", u"Gamma"}) Add(lv, s);
    std::vector<std::u16string> ended;
    bool accept = true;
    // A null pszText in the end-edit note means the edit was cancelled, and it is logged as
    // "(cancelled)". The returned value decides whether the new text is kept.
    parent_.onNotify = [&](NMHDR* hdr) -> LRESULT {
        if (hdr->code != LVN_ENDLABELEDITW) return 0;
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(hdr);
        ended.push_back(info->item.pszText ? std::u16string(info->item.pszText) : u"(cancelled)");
        return accept;
    };
    t_.PumpUntilIdle();

    // A tap selects; a second tap on the focused label edits it once the double-tap time is over.
    TapItem(lv, 1);
    // Waiting past the double-click time keeps the second tap from counting as a double tap.
    t_.Advance(GetDoubleClickTime() + 10);
    TapItem(lv, 1);
    // The edit does not open on the tap itself, only after the double-click time has passed again.
    EXPECT_FALSE(ListView_GetEditControl(lv));
    t_.Advance(GetDoubleClickTime() + 10);
    HWND edit = ListView_GetEditControl(lv);
    ASSERT_TRUE(edit);
    EXPECT_EQ(controls::WindowText(edit), u"Beta");
    EXPECT_EQ(GetFocus(), edit);
    t_.Type(u"Bravo");  // replaces the selected text
    t_.Key("Enter");
    EXPECT_EQ(ended, (std::vector<std::u16string>{u"Bravo"}));
    EXPECT_EQ(Text(lv, 1), u"Bravo");
    // Ending the edit destroys the edit window and hands focus back to the list view.
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(GetFocus(), lv);

    // Escape cancels; a parent answering FALSE keeps the old text.
    ListView_EditLabel(lv, 0);
    t_.Type(u"Zed");
    // Escape ends the edit with a null text, so the parent's answer does not matter.
    t_.Key("Escape");
    // This is set only after the Escape edit has ended, so it affects just the "Omega" edit.
    accept = false;
    ListView_EditLabel(lv, 2);
    t_.Type(u"Omega");
    t_.Key("Enter");
    EXPECT_EQ(ended, (std::vector<std::u16string>{u"Bravo", u"(cancelled)", u"Omega"}));
    // Neither the cancelled edit nor the refused one changed the stored texts.
    EXPECT_EQ(Text(lv, 0), u"Alpha");
    EXPECT_EQ(Text(lv, 2), u"Gamma");
}

TEST_F(ListViewTest, BeginLabelEditCanRefuse) {
    HWND lv = Make(LVS_REPORT | LVS_EDITLABELS);
    AddColumn(lv, u"Name", 150);
    Add(lv, u"Locked");
    // Answering TRUE to the begin-edit note refuses the edit, so no edit control is ever created.
    parent_.onNotify = [](NMHDR* hdr) -> LRESULT { return hdr->code == LVN_BEGINLABELEDITW; };
    EXPECT_FALSE(ListView_EditLabel(lv, 0));
    EXPECT_FALSE(ListView_GetEditControl(lv));
}

TEST_F(ListViewTest, CheckBoxesToggleWithATapAndReportTheirState) {
    HWND lv = Make(LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS);
    ListView_SetExtendedListViewStyle(lv, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT);
    AddColumn(lv, u"", 200);
    for (auto s : {u"Business", u"Personal", u"Holiday"}) Add(lv, s);
    // This is set before the hook is installed, so the change to item 2 is never recorded in
    // changes.
    ListView_SetCheckState(lv, 2, TRUE);
    std::vector<std::pair<UINT, UINT>> changes;  // old and new check images
    parent_.onNotify = [&](NMHDR* hdr) -> LRESULT {
        auto* note = reinterpret_cast<NMLISTVIEW*>(hdr);
        // The XOR keeps only the state-image bits that changed. Shifting by 12 turns them into the
        // check image index: the test expects 1 for unchecked and 2 for checked.
        if (hdr->code == LVN_ITEMCHANGED && ((note->uOldState ^ note->uNewState) & LVIS_STATEIMAGEMASK))
            changes.push_back({note->uOldState >> 12, note->uNewState >> 12});
        return 0;
    };
    t_.PumpUntilIdle();
    EXPECT_FALSE(ListView_GetCheckState(lv, 0));

    RECT label;
    ListView_GetItemRect(lv, 0, &label, LVIR_LABEL);
    POINT box{label.left - 8, (label.top + label.bottom) / 2};  // the check box column lies left of the label
    ClientToScreen(lv, &box);
    t_.Tap(box.x, box.y);
    EXPECT_TRUE(ListView_GetCheckState(lv, 0));
    t_.Tap(box.x, box.y + 0);
    EXPECT_FALSE(ListView_GetCheckState(lv, 0));
    // The taps produce exactly two state-image changes: {1,2} when item 0 is checked and {2,1}
    // when it is cleared.
    EXPECT_EQ(changes, (std::vector<std::pair<UINT, UINT>>{{1, 2}, {2, 1}}));
    EXPECT_TRUE(ListView_GetCheckState(lv, 2));

    // Space toggles the focused item's box.
    SetFocus(lv);
    // Space acts on the focused item, so the item is made focused as well as selected first.
    ListView_SetItemState(lv, 1, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    t_.Key("Space");
    EXPECT_TRUE(ListView_GetCheckState(lv, 1));
}

TEST_F(ListViewTest, TenThousandOwnerDrawnRowsScrollAndHitTest) {
    int measured = 0;
    std::vector<UINT> drawn;
    parent_.onItem = [&](UINT msg, LPARAM l) {
        if (msg == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
            EXPECT_EQ(mis->CtlType, ODT_LISTVIEW);
            // Every row is 17 pixels high. All of the scrolling and hit-test numbers below are
            // multiples of this.
            mis->itemHeight = 17;
            ++measured;
        } else {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
            EXPECT_EQ(dis->CtlType, ODT_LISTVIEW);
            EXPECT_EQ(dis->rcItem.bottom - dis->rcItem.top, 17);
            // itemData carries the lParam given to Add, which is i * 3.
            EXPECT_EQ(dis->itemData, dis->itemID * 3);  // the item's value
            drawn.push_back(dis->itemID);
        }
    };
    HWND lv = Make(LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS, 0, 0, 220, 200);
    AddColumn(lv, u"", 200);
    // Turning redraw off keeps the 10000 insertions from painting one by one. It is turned back on
    // before the single pump.
    SendMessageW(lv, WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < 10000; ++i) Add(lv, FormatW(u"Row %d", i), i * 3);
    SendMessageW(lv, WM_SETREDRAW, TRUE, 0);
    t_.PumpUntilIdle();
    // A fixed-height owner-drawn list asks for the height once, not once per row.
    EXPECT_EQ(measured, 1);
    EXPECT_EQ(ListView_GetItemCount(lv), 10000);
    int perPage = ListView_GetCountPerPage(lv);
    // 200 / 17 = 11 whole rows fit. The partly visible twelfth row is not counted.
    EXPECT_EQ(perPage, 200 / 17);
    EXPECT_EQ(drawn.front(), 0u);
    // Only the rows on screen are drawn, plus at most two more, not all 10000.
    EXPECT_LE(drawn.size(), size_t(perPage + 2));

    ASSERT_TRUE(ListView_EnsureVisible(lv, 9999, FALSE));
    // Scrolling to the last item puts 10000 - 11 = 9989 at the top.
    EXPECT_EQ(ListView_GetTopIndex(lv), 10000 - perPage);
    LVHITTESTINFO hit{};
    hit.pt = POINT{50, 17 * 3 + 5};
    // y = 56 falls in the fourth visible row, which spans 51 to 68, so the hit is 9989 + 3 = 9992.
    EXPECT_EQ(ListView_HitTest(lv, &hit), 10000 - perPage + 3);
    EXPECT_TRUE(hit.flags & LVHT_ONITEM);

    // The scroll bar's thumb goes straight to a row.
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(lv, SB_VERT, &si));
    // The scroll range counts rows (0 to 9999) and the page is one screen of rows, not pixels.
    EXPECT_EQ(si.nMax, 9999);
    EXPECT_EQ(int(si.nPage), perPage);
    si.fMask = SIF_TRACKPOS;
    si.nTrackPos = 5000;
    SetScrollInfo(lv, SB_VERT, &si, FALSE);
    // The track position is stored first and the SB_THUMBTRACK message then carries the same
    // value, so the top row moves straight to row 5000.
    SendMessageW(lv, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 5000), 0);
    EXPECT_EQ(ListView_GetTopIndex(lv), 5000);
    // Scrolling 170 pixels moves the view by 170 / 17 = 10 rows.
    ListView_Scroll(lv, 0, 17 * 10);
    EXPECT_EQ(ListView_GetTopIndex(lv), 5010);
    drawn.clear();
    t_.PumpUntilIdle();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front(), 5010u);
    RECT r;
    ListView_GetItemRect(lv, 5011, &r, LVIR_BOUNDS);
    // Row 5011 sits one row below the top row 5010, so it starts at y = 17.
    EXPECT_EQ(r.top, 17);

    // A tap picks the row under the pen.
    POINT p{60, 17 * 2 + 8};
    ClientToScreen(lv, &p);
    t_.Tap(p.x, p.y);
    EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 5012);
    EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_FOCUSED), 5012);
    t_.Key("End");
    EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 9999);
    // End selects the last row and scrolls it into view, which gives the same top index as
    // EnsureVisible.
    EXPECT_EQ(ListView_GetTopIndex(lv), 10000 - perPage);
}

TEST_F(ListViewTest, SelectionFollowsTheStyleSwitchedAtRunTime) {
    HWND lv = Make(LVS_REPORT);
    AddColumn(lv, u"Name", 150);
    for (auto s : {u"one", u"two", u"three", u"four"}) Add(lv, s);
    t_.PumpUntilIdle();
    ListView_SetItemState(lv, 0, LVIS_SELECTED, LVIS_SELECTED);
    ListView_SetItemState(lv, 2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(ListView_GetSelectedCount(lv), 2u);
    // Ctrl with a tap adds to a multiple selection.
    t_.KeyDown(VK_CONTROL);
    TapItem(lv, 3);
    t_.KeyUp(VK_CONTROL);
    EXPECT_EQ(ListView_GetSelectedCount(lv), 3u);

    // LVS_SINGLESEL is added to a live control holding three selected rows. The next selection
    // change must drop all the others.
    SetWindowLongW(lv, GWL_STYLE, GetWindowLongW(lv, GWL_STYLE) | LVS_SINGLESEL);
    ListView_SetItemState(lv, 1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(ListView_GetSelectedCount(lv), 1u);
    EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 1);
    t_.KeyDown(VK_CONTROL);
    TapItem(lv, 2);
    t_.KeyUp(VK_CONTROL);
    // With single selection, Ctrl no longer adds: the tapped row replaces the current selection.
    EXPECT_EQ(ListView_GetSelectedCount(lv), 1u);
    EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 2);

    // A tap on nothing clears the selection.
    POINT empty{100, 190};
    ClientToScreen(lv, &empty);
    t_.Tap(empty.x, empty.y);
    EXPECT_EQ(ListView_GetSelectedCount(lv), 0u);
}

TEST_F(ListViewTest, ChangesAreAskedAndToldAndTapsClick) {
    HWND lv = Make(LVS_REPORT | LVS_SINGLESEL);
    AddColumn(lv, u"Name", 150);
    // Both rows carry the same lParam, 77.
    for (auto s : {u"one", u"two"}) Add(lv, s, 77);
    bool refuse = false;
    // When refuse is set, returning TRUE to LVN_ITEMCHANGING vetoes the selection change.
    parent_.onNotify = [&](NMHDR* hdr) -> LRESULT { return refuse && hdr->code == LVN_ITEMCHANGING; };
    t_.PumpUntilIdle();
    // The log is cleared after the initial pump, so only the tap's notifications are checked.
    parent_.heard.clear();
    TapItem(lv, 1);
    std::vector<UINT> codes = parent_.Codes();
    ASSERT_GE(codes.size(), 3u);
    // The first tap also gives the control focus, so NM_SETFOCUS comes before the change notes.
    EXPECT_EQ(codes[0], UINT(NM_SETFOCUS));
    EXPECT_EQ(codes[1], LVN_ITEMCHANGING);
    EXPECT_EQ(codes[2], LVN_ITEMCHANGED);
    EXPECT_EQ(codes.back(), UINT(NM_CLICK));

    refuse = true;
    TapItem(lv, 0);
    EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 1);  // refused
    refuse = false;

    parent_.heard.clear();
    POINT p = At(lv, 0, LVIR_LABEL);
    // The pen events are injected back to back with no clock advance. The two taps therefore fall
    // within the double-click time and count as a double tap.
    user::InjectPenDown(p.x, p.y);
    user::InjectPenUp(p.x, p.y);
    user::InjectPenDown(p.x, p.y);
    user::InjectPenUp(p.x, p.y);
    t_.PumpUntilIdle();
    codes = parent_.Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), UINT(NM_DBLCLK)), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), LVN_ITEMACTIVATE), codes.end());
}

TEST_F(ListViewTest, CallbackTextsAreAskedWhenDrawnAndCanBeKept) {
    HWND lv = Make(LVS_REPORT);
    AddColumn(lv, u"Name", 100);
    AddColumn(lv, u"Size", 100);
    // Static storage keeps the buffer handed back in pszText alive after the lambda returns.
    static std::u16string answer;
    int asked = 0;
    parent_.onNotify = [&](NMHDR* hdr) -> LRESULT {
        if (hdr->code != LVN_GETDISPINFOW) return 0;
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(hdr);
        ++asked;
        answer = FormatW(u"item %d col %d", info->item.iItem, info->item.iSubItem);
        info->item.pszText = answer.data();
        // LVIF_DI_SETITEM asks the control to keep the column 0 text. Column 1 is not kept, so it
        // will be asked for again.
        if (info->item.iSubItem == 0) info->item.mask |= LVIF_DI_SETITEM;
        return 0;
    };
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.pszText = LPSTR_TEXTCALLBACKW;
    ListView_InsertItem(lv, &item);
    ListView_SetItemText(lv, 0, 1, LPSTR_TEXTCALLBACKW);
    // The recorder captures the texts drawn during the pump, which shows that both callback texts
    // reached the screen.
    gdi::testing::ScopedRecorder rec;
    t_.PumpUntilIdle();
    std::vector<std::u16string> texts = gdi::testing::RecordedTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"item 0 col 0"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"item 0 col 1"), texts.end());
    int before = asked;
    // The kept column 0 text comes back without a new LVN_GETDISPINFOW.
    EXPECT_EQ(Text(lv, 0), u"item 0 col 0");  // kept
    EXPECT_EQ(asked, before);
    EXPECT_EQ(Text(lv, 0, 1), u"item 0 col 1");  // asked again
    EXPECT_EQ(asked, before + 1);
}

TEST_F(ListViewTest, SortedInsertionSortingAndFinding) {
    HWND lv = Make(LVS_REPORT | LVS_SORTASCENDING);
    AddColumn(lv, u"Name", 150);
    for (auto [s, v] : std::vector<std::pair<std::u16string, int>>{{u"pear", 3}, {u"Apple", 1}, {u"orange", 2}})
        Add(lv, s, v);
    EXPECT_EQ(Text(lv, 0), u"Apple");
    EXPECT_EQ(Text(lv, 1), u"orange");
    EXPECT_EQ(Text(lv, 2), u"pear");

    LVFINDINFOW find{};
    find.flags = LVFI_STRING;
    find.psz = u"ORANGE";
    // "ORANGE" finds "orange", so an LVFI_STRING match ignores case.
    EXPECT_EQ(ListView_FindItem(lv, -1, &find), 1);
    find.flags = LVFI_PARTIAL;
    find.psz = u"pe";
    // An LVFI_PARTIAL search matches a prefix: "pe" finds "pear" at index 2.
    EXPECT_EQ(ListView_FindItem(lv, -1, &find), 2);
    find.flags = LVFI_PARAM;
    find.lParam = 3;
    EXPECT_EQ(ListView_FindItem(lv, -1, &find), 2);

    ListView_SetItemState(lv, 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    // The comparator gets each item's lParam. Returning b - a orders the items by descending
    // value: pear (3), orange (2), Apple (1).
    ASSERT_TRUE(ListView_SortItems(
        lv, [](LPARAM a, LPARAM b, LPARAM) { return int(b - a); }, 0));
    EXPECT_EQ(Text(lv, 0), u"pear");
    EXPECT_EQ(Text(lv, 2), u"Apple");
    // The state goes along with the item.
    EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_FOCUSED), 2);

    // Deleting pear at index 0 shifts the selected Apple from index 2 to index 1.
    ASSERT_TRUE(ListView_DeleteItem(lv, 0));
    EXPECT_EQ(ListView_GetItemCount(lv), 2);
    EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 1);
}

TEST_F(ListViewTest, EveryViewHitTestsItsOwnLayout) {
    for (DWORD view : {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT}) {
        HWND lv = Make(view);
        AddColumn(lv, u"Name", 100);
        for (int i = 0; i < 40; ++i) Add(lv, FormatW(u"File %d", i));
        t_.PumpUntilIdle();
        RECT client;
        GetClientRect(lv, &client);
        int tested = 0;
        for (int i = 0; i < 40; ++i) {
            RECT r;
            ASSERT_TRUE(ListView_GetItemRect(lv, i, &r, LVIR_LABEL)) << view;
            LVHITTESTINFO hit{};
            hit.pt = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            // Items whose label centre lies outside the client area are skipped, because they are
            // off screen in that view.
            if (!PtInRect(&client, hit.pt)) continue;
            EXPECT_EQ(ListView_HitTest(lv, &hit), i) << "view " << view << " item " << i;
            ++tested;
        }
        // At least six items in each view must have been checked against their own rectangles.
        EXPECT_GE(tested, 6) << view;
        ListView_EnsureVisible(lv, 39, FALSE);
        RECT r, c;
        ListView_GetItemRect(lv, 39, &r, LVIR_LABEL);
        GetClientRect(lv, &c);
        EXPECT_GE(r.top, c.top) << view;
        EXPECT_LE(r.bottom, c.bottom) << view;
        EXPECT_GE(r.left, c.left) << view;
        // Each view gets a fresh control, so the old one is destroyed before the next pass.
        DestroyWindow(lv);
    }
}

TEST_F(ListViewTest, HeaderTapsSendColumnClicks) {
    HWND lv = Make(LVS_REPORT);
    AddColumn(lv, u"Name", 100);
    AddColumn(lv, u"Size", 60);
    Add(lv, u"a");
    int clicked = -1;
    parent_.onNotify = [&](NMHDR* hdr) -> LRESULT {
        if (hdr->code == LVN_COLUMNCLICK) clicked = reinterpret_cast<NMLISTVIEW*>(hdr)->iSubItem;
        return 0;
    };
    t_.PumpUntilIdle();
    // x = 130 lies in the second column, which spans 100 to 160, and y = 5 is inside the header
    // row.
    POINT p{130, 5};
    ClientToScreen(lv, &p);
    t_.Tap(p.x, p.y);
    EXPECT_EQ(clicked, 1);
}

// An image list index is the whole wParam: one whose low half names a list
// but whose high half is set names none, and reads or writes nothing.
TEST_F(ListViewTest, AnImageListIndexBeyondTheThreeListsIsRefused) {
    HWND lv = Make(LVS_REPORT);
    HIMAGELIST small = ImageList_Create(16, 16, 0, 1, 1);
    ListView_SetImageList(lv, small, LVSIL_SMALL);
    // Bit 32 is set on top of LVSIL_SMALL. The control must not mask this down to the small list.
    const WPARAM wide = (WPARAM(1) << 32) | LVSIL_SMALL;
    EXPECT_EQ(SendMessageW(lv, LVM_GETIMAGELIST, wide, 0), 0);
    EXPECT_EQ(SendMessageW(lv, LVM_SETIMAGELIST, wide, 0), 0);
    // Index 3 is past the three image lists and reads nothing.
    EXPECT_EQ(SendMessageW(lv, LVM_GETIMAGELIST, 3, 0), 0);
    // The rejected SETIMAGELIST with the wide index left the small list in place.
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(lv, LVM_GETIMAGELIST, LVSIL_SMALL, 0)), small);
    DestroyWindow(lv);
    ImageList_Destroy(small);
}

}  // namespace
