/*
 * Drives the standard combo box through taps, keys and its CB_ messages, and checks what it shows,
 * which item it selects and which notifications reach its parent. Each test gets a fresh top-level
 * parent whose window procedure writes into the fixture's Heard record through the global g_heard.
 * SetUp sets g_heard before creating the parent, and TearDown clears it only after destroying the
 * parent. Combo creates the control with ID 5, fills it and clears the notes, so a test sees only
 * what it causes itself. Take hands over the notes and empties them between checks, and
 * DroppedList finds the open list by sampling the screen just below the combo.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/controls/standard.h"
#include "platform/controls/tests/parent_probe.h"
#include "platform/user/control_defs.h"
#include "platform/display/harness.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/testing.h"

namespace {

// What the parent heard from the combo. The structures are kept by value so the checks can read
// them after the messages have returned.
struct Heard {
    std::vector<std::string> notes;  // the combo's notifications by name
    std::vector<DRAWITEMSTRUCT> drawn;
    std::vector<MEASUREITEMSTRUCT> measured;
    bool destroyOnEnd = false;  // the parent destroys the combo when its list closes
};
// Points at the running test's Heard. While it is null, the parent procedure only passes messages
// on to DefWindowProcW.
Heard* g_heard = nullptr;

// A code not listed keeps its number as "code N", so an unexpected notification still reads
// clearly in a failed comparison.
std::string NoteName(WORD code) {
    switch (code) {
        case CBN_SELCHANGE: return "selchange";
        case CBN_DBLCLK: return "dblclk";
        case CBN_SETFOCUS: return "setfocus";
        case CBN_KILLFOCUS: return "killfocus";
        case CBN_EDITCHANGE: return "editchange";
        case CBN_EDITUPDATE: return "editupdate";
        case CBN_DROPDOWN: return "dropdown";
        case CBN_CLOSEUP: return "closeup";
        case CBN_SELENDOK: return "selendok";
        case CBN_SELENDCANCEL: return "selendcancel";
        case CBN_ERRSPACE: return "errspace";
        default: return "code " + std::to_string(code);
    }
}

LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (g_heard) {
        switch (msg) {
            case WM_COMMAND:
                // Only notifications from ID 5, the combo that Combo makes, are noted, so the
                // Other button (ID 9) adds nothing. The destroy below does not look at the ID.
                if (LOWORD(w) == 5) g_heard->notes.push_back(NoteName(HIWORD(w)));
                // lParam is the notifying control, so the combo is destroyed from inside its own
                // end-of-selection notification.
                if (g_heard->destroyOnEnd && (HIWORD(w) == CBN_SELENDOK || HIWORD(w) == CBN_SELENDCANCEL))
                    DestroyWindow(reinterpret_cast<HWND>(l));
                return 0;
            // The structure is copied because its pointer is good only while this message is
            // handled.
            case WM_DRAWITEM: g_heard->drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l)); return TRUE;
            case WM_MEASUREITEM: {
                auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
                // The 18 set here is what CB_GETITEMHEIGHT later reports for the owner-drawn
                // combo.
                mis->itemHeight = 18;
                g_heard->measured.push_back(*mis);
                return TRUE;
            }
            default: break;
        }
    }
    return DefWindowProcW(h, msg, w, l);
}

class ComboBoxTest : public ::testing::Test {
protected:
    device::ScopedTempDevice device_;
    display::TestHarness t_;
    gdi::testing::ScopedTestFont font_;
    Heard heard_;
    HWND parent_ = nullptr;
    HWND other_ = nullptr;  // something else to take the focus

    // g_heard is set first, so messages sent while the parent is being created already reach
    // heard_.
    void SetUp() override {
        g_heard = &heard_;
        parent_ = controls::testing::TopLevelWindow(u"ComboParent", ParentProc);
        other_ = CreateWindowExW(0, u"BUTTON", u"Other", WS_CHILD | WS_VISIBLE, 150, 250, 60, 20, parent_,
                                 reinterpret_cast<HMENU>(intptr_t(9)), nullptr, nullptr);
    }
    // The parent is destroyed while g_heard still points at heard_, so the messages of that
    // teardown are still recorded. Clearing g_heard afterwards keeps later messages away from the
    // finished fixture.
    void TearDown() override {
        DestroyWindow(parent_);
        g_heard = nullptr;
    }

    // Creates the combo with ID 5 and adds the items in the order given (CBS_SORT reorders them).
    // It then pumps and clears the notes, so a test starts with none. For the drop-down kinds, the
    // height of 100 is the room for the list; for CBS_SIMPLE, it is the whole window.
    HWND Combo(DWORD style, std::initializer_list<const char16_t*> items = {u"red", u"green", u"blue", u"black"}) {
        HWND h = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10, 120, 100,
                                 parent_, reinterpret_cast<HMENU>(intptr_t(5)), nullptr, nullptr);
        for (const char16_t* s : items) SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        t_.PumpUntilIdle();
        heard_.notes.clear();
        return h;
    }
    // Reads at most 63 characters; longer text comes back cut short.
    static std::u16string Text(HWND h) {
        WCHAR buf[64] = {};
        GetWindowTextW(h, buf, 64);
        return buf;
    }
    void TapAt(HWND h, int x, int y) {
        POINT p{x, y};
        ClientToScreen(h, &p);
        t_.Tap(p.x, p.y);
    }
    // The dropped list: the combo's visible pop-up.
    static HWND DroppedList(HWND combo) {
        RECT r;
        GetWindowRect(combo, &r);
        // The point lies 5 pixels below the combo's lower-left corner, where an open list covers
        // it. Finding the combo itself there counts as no list.
        HWND at = WindowFromPoint(POINT{r.left + 5, r.bottom + 5});
        return at && at != combo ? at : nullptr;
    }
    // Taps 20 pixels into the list, at the vertical middle of the item's rectangle, which
    // LB_GETITEMRECT gives in the list's client coordinates. A failed ASSERT returns only from
    // this helper.
    void TapItemOfDroppedList(HWND combo, int index) {
        HWND list = DroppedList(combo);
        ASSERT_NE(list, nullptr);
        RECT r;
        SendMessageW(list, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
        TapAt(list, 20, (r.top + r.bottom) / 2);
    }
    // Returns the notes heard since the last call and leaves the record empty.
    std::vector<std::string> Take() { return std::exchange(heard_.notes, {}); }
};

using Notes = std::vector<std::string>;

TEST_F(ComboBoxTest, DropDownListShowsItsListOnATapAndReportsTheChoice) {
    HWND combo = Combo(CBS_DROPDOWNLIST);
    RECT r;
    GetWindowRect(combo, &r);
    EXPECT_LT(r.bottom - r.top, 30);  // the window is the field; its made height is the list's room
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    // (30, 5) in client coordinates lies in the field, left of the drop button.
    TapAt(combo, 30, 5);
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Take(), (Notes{"setfocus", "dropdown"}));
    ASSERT_NE(DroppedList(combo), nullptr);
    EXPECT_TRUE(IsWindowVisible(DroppedList(combo)));
    TapItemOfDroppedList(combo, 2);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Take(), (Notes{"selchange", "selendok", "closeup"}));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Text(combo), u"blue");
    EXPECT_EQ(GetFocus(), combo);

    // A tap outside the open list closes it without a choice: the selection
    // it had comes back.
    t_.Key("F4");
    // Down in the open list moves the selection from 2 to 3 with a selchange. The cancelling tap
    // then brings back 2 with a second selchange, before selendcancel.
    t_.Key("Down");
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 3);
    t_.Tap(200, 200);
    EXPECT_EQ(Take(), (Notes{"dropdown", "selchange", "selchange", "selendcancel", "closeup"}));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Text(combo), u"blue");
}

TEST_F(ComboBoxTest, KeysStepThroughTheItemsAndWorkTheList) {
    HWND combo = Combo(CBS_DROPDOWNLIST | CBS_SORT);
    SetFocus(combo);
    Take();
    t_.Key("Down");  // closed: the first item
    t_.Key("Down");
    EXPECT_EQ(Text(combo), u"blue");  // sorted: black, blue, green, red
    t_.Key("End");
    EXPECT_EQ(Text(combo), u"red");
    t_.Type(u"b");  // the next item starting with "b"
    EXPECT_EQ(Text(combo), u"black");
    // Each of the four key steps changed the selection, so each gave exactly one selchange.
    EXPECT_EQ(Take(), (Notes{"selchange", "selchange", "selchange", "selchange"}));
    t_.Key("Alt+Down");
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    // In the open list, Down moves from black to blue, and Enter keeps blue.
    t_.Key("Down");
    t_.Key("Enter");
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Text(combo), u"blue");
    t_.Key("F4");
    // Up moves to black, and Escape puts blue back, so this second opening has two selchanges and
    // ends in selendcancel.
    t_.Key("Up");
    t_.Key("Escape");
    EXPECT_EQ(Text(combo), u"blue");
    EXPECT_EQ(Take(), (Notes{"dropdown", "selchange", "selendok", "closeup", "dropdown", "selchange", "selchange",
                             "selendcancel", "closeup"}));
    SetFocus(other_);
    EXPECT_EQ(Take(), (Notes{"killfocus"}));
}

TEST_F(ComboBoxTest, EditableDropDownTakesTypingAndShowsChosenItems) {
    HWND combo = Combo(CBS_DROPDOWN | CBS_AUTOHSCROLL);
    SetFocus(combo);
    HWND edit = GetFocus();
    EXPECT_TRUE(IsChild(combo, edit));  // the combo's edit has the focus
    t_.Type(u"gr");
    EXPECT_EQ(Text(combo), u"gr");
    // Each typed letter gives an editupdate followed by an editchange.
    EXPECT_EQ(Take(), (Notes{"setfocus", "editupdate", "editchange", "editupdate", "editchange"}));
    // A program's selection shows in the edit without an edit change.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 3, 0), 3);
    // Index 3 of the unsorted items (red, green, blue, black) is black.
    EXPECT_EQ(Text(combo), u"black");
    EXPECT_TRUE(Take().empty());
    // The button drops the list at the item the text names.
    SetWindowTextW(combo, u"green");
    Take();
    RECT c;
    GetClientRect(combo, &c);
    // c.right - 4 lies in the drop button at the right edge of the client area.
    TapAt(combo, c.right - 4, c.bottom / 2);
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    // Index 1 is green, the item the text names.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(GetFocus(), edit);
    t_.Key("Down");
    t_.Key("Enter");
    EXPECT_EQ(Text(combo), u"blue");
    EXPECT_EQ(Take(), (Notes{"dropdown", "selchange", "selendok", "closeup"}));
    // The edit's messages through the combo.
    SendMessageW(combo, CB_LIMITTEXT, 5, 0);
    SetWindowTextW(combo, u"");
    // The limit of 5 keeps "abcde" and drops the last two letters.
    t_.Type(u"abcdefg");
    EXPECT_EQ(Text(combo), u"abcde");
    // MAKELPARAM packs start 1 into the low word and end 3 into the high word.
    SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(1, 3));
    DWORD start = 0, end = 0;
    SendMessageW(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 3u);
    // Leaving the combo (not its edit) is one kill-focus.
    Take();
    SetFocus(other_);
    EXPECT_EQ(Take(), (Notes{"killfocus"}));
}

TEST_F(ComboBoxTest, SimpleComboShowsItsListAlways) {
    HWND combo = Combo(CBS_SIMPLE);
    RECT r;
    GetWindowRect(combo, &r);
    // CBS_SIMPLE keeps the whole made height, since its list never closes.
    EXPECT_EQ(r.bottom - r.top, 100);
    // 50 pixels down, below the edit, lies the combo's own list child.
    HWND list = WindowFromPoint(POINT{r.left + 20, r.top + 50});
    ASSERT_NE(list, combo);
    ASSERT_TRUE(IsChild(combo, list));
    RECT item;
    SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    TapAt(list, 20, (item.top + item.bottom) / 2);
    EXPECT_EQ(Text(combo), u"green");
    EXPECT_TRUE(IsChild(combo, GetFocus()));  // the edit keeps the focus
    t_.Advance(2000);                         // the next two taps are a double tap of their own
    TapAt(list, 20, (item.top + item.bottom) / 2);
    TapAt(list, 20, (item.top + item.bottom) / 2);
    std::vector<std::string> notes = Take();
    EXPECT_EQ(notes.front(), "setfocus");
    // Only the first tap changed the selection to green (item 1). The double tap on the item
    // already selected adds no selchange and ends in dblclk.
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "selchange"), 1);
    EXPECT_EQ(notes.back(), "dblclk");
    t_.Key("Down");  // the arrows in the edit step through the list
    EXPECT_EQ(Text(combo), u"blue");
    // The message returns TRUE, but a simple combo's list is already shown, so the dropped state
    // stays false.
    EXPECT_EQ(SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0), TRUE);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));  // nothing drops
}

TEST_F(ComboBoxTest, ItemsDataAndResetThroughTheComboMessages) {
    // Sorted, the items are Apple, fig, pear.
    HWND combo = Combo(CBS_DROPDOWN | CBS_SORT, {u"pear", u"Apple", u"fig"});
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
    // WPARAM(-1) searches from the start, and the match ignores case, so PEAR finds pear at index
    // 2.
    LRESULT at = SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"PEAR"));
    EXPECT_EQ(at, 2);
    SendMessageW(combo, CB_SETITEMDATA, 2, 77);
    // banana sorts in at index 1, which moves pear, with its data of 77, to index 3.
    EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"banana")), 1);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 3, 0), 77);
    WCHAR buf[16];
    // The return value is the length, 6, without the terminator.
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buf)), 6);
    EXPECT_EQ(std::u16string(buf), u"banana");
    // 9 is past the last index, which is 3.
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 9, 0), CB_ERR);
    // "f" matches fig as a prefix, selects it at index 2 and shows it in the field.
    EXPECT_EQ(SendMessageW(combo, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"f")), 2);
    EXPECT_EQ(Text(combo), u"fig");
    // Deleting Apple returns the 3 items left, and the selected fig moves from index 2 to 1.
    EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, WPARAM(-1), 0), CB_ERR);  // no selection: an empty field
    EXPECT_EQ(Text(combo), u"");
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Text(combo), u"");
    // None of these messages from the program notified the parent.
    EXPECT_TRUE(Take().empty());
}

TEST_F(ComboBoxTest, OwnerDrawnComboDrawsItsFieldThroughTheParent) {
    HWND combo = Combo(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
    // The parent was asked for the item height while the combo was being built.
    ASSERT_FALSE(heard_.measured.empty());
    EXPECT_EQ(heard_.measured[0].CtlType, UINT(ODT_COMBOBOX));
    EXPECT_EQ(heard_.measured[0].CtlID, 5u);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), 18);
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    SendMessageW(combo, CB_SETITEMDATA, 1, 42);
    heard_.drawn.clear();
    // Repainting the field gives exactly one WM_DRAWITEM. It is for the selected item and is
    // flagged as the field.
    InvalidateRect(combo, nullptr, FALSE);
    t_.PumpUntilIdle();
    ASSERT_EQ(heard_.drawn.size(), 1u);
    const DRAWITEMSTRUCT& d = heard_.drawn[0];
    EXPECT_EQ(d.CtlType, UINT(ODT_COMBOBOX));
    EXPECT_EQ(d.itemID, 1u);
    EXPECT_EQ(d.itemData, 42u);
    EXPECT_TRUE(d.itemState & ODS_COMBOBOXEDIT);
    EXPECT_EQ(d.hwndItem, combo);
    // The open list's items are drawn in the combo's name too.
    heard_.drawn.clear();
    // Each list item is drawn with the combo's type and ID. Field draws among them are left out of
    // the count, so items counts only the four list entries.
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    t_.PumpUntilIdle();
    int items = 0;
    for (const DRAWITEMSTRUCT& item : heard_.drawn) {
        EXPECT_EQ(item.CtlType, UINT(ODT_COMBOBOX));
        EXPECT_EQ(item.CtlID, 5u);
        if (!(item.itemState & ODS_COMBOBOXEDIT)) ++items;
    }
    EXPECT_EQ(items, 4);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    // Closing the list by message counts as a cancel.
    EXPECT_EQ(Take(), (Notes{"dropdown", "selendcancel", "closeup"}));
}

TEST_F(ComboBoxTest, DestroyedWhileOpenLeavesNothingBehind) {
    HWND combo = Combo(CBS_DROPDOWN);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = DroppedList(combo);
    ASSERT_NE(list, nullptr);
    // Destroying the combo must take the dropped list and the mouse capture with it. The pump
    // afterwards handles anything still queued for the destroyed windows.
    DestroyWindow(combo);
    EXPECT_FALSE(IsWindow(list));
    EXPECT_EQ(GetCapture(), nullptr);
    t_.PumpUntilIdle();
}

// An in-place editor's way: the parent ends the combo as soon as the choice
// is made, from inside the notification.
TEST_F(ComboBoxTest, AParentMayDestroyTheComboWhenItsListCloses) {
    // Both ways of closing are checked. A chosen item sends selendok and a tap outside sends
    // selendcancel, and either one makes the parent destroy the combo.
    for (bool choose : {true, false}) {
        HWND combo = Combo(CBS_DROPDOWNLIST);
        heard_.destroyOnEnd = true;
        TapAt(combo, 30, 5);
        HWND list = DroppedList(combo);
        ASSERT_NE(list, nullptr);
        if (choose) TapItemOfDroppedList(combo, 1);
        else t_.Tap(200, 200);
        EXPECT_FALSE(IsWindow(combo));
        EXPECT_FALSE(IsWindow(list));
        EXPECT_EQ(GetCapture(), nullptr);
        // The notes stop at the end notification because the combo is gone before it could send
        // closeup.
        EXPECT_EQ(Take(), choose ? (Notes{"setfocus", "dropdown", "selchange", "selendok"})
                                 : (Notes{"setfocus", "dropdown", "selendcancel"}));
        // Reset so that the next round's combo is not destroyed until its own list closes.
        heard_.destroyOnEnd = false;
    }
}

}  // namespace

TEST_F(ComboBoxTest, ADisabledDropDownListShowsItsFieldGreyed) {
    HWND combo = Combo(CBS_DROPDOWNLIST);
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    RECT r;
    GetWindowRect(combo, &r);
    // Repaints at once and pumps before reading the pixel, so each reading reflects the latest
    // enabled state.
    auto field = [&] {
        UpdateWindow(combo);
        t_.PumpUntilIdle();
        return t_.Pixel(r.left + 60, r.top + 4);  // right of the text, left of the button
    };
    EXPECT_EQ(field(), GetSysColor(COLOR_WINDOW));
    EnableWindow(combo, FALSE);
    EXPECT_EQ(field(), GetSysColor(COLOR_BTNFACE));
    EnableWindow(combo, TRUE);
    EXPECT_EQ(field(), GetSysColor(COLOR_WINDOW));
}
