// Letters typed into a list-like control (list view, list box, drop-down
// list combo box) move the selection to the next item starting with them;
// an empty list, a single item, a list with nothing focused and a search
// that runs past the last item all hold.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/controls/listview.h"
#include "platform/controls/standard.h"
#include "platform/controls/tests/parent_probe.h"
#include "platform/display/harness.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/testing.h"
#include "platform/user/control_defs.h"

namespace {

using controls::testing::ParentProbe;

// One kind of list-like control: how it is made, filled, given a current
// item and asked for the selected one.
struct ListKind {
    // Shown in the trace of a failing case.
    const char* name;
    // Makes the control as child id 7 of the given parent at 10,10, 200 by 150.
    std::function<HWND(HWND parent)> make;
    // Appends an item at the end. None of the controls sorts, so item i is the i-th string added.
    std::function<void(HWND, const std::u16string&)> add;
    // Used only when a case has a current item.
    std::function<void(HWND, int)> select;  // the focused and selected item
    std::function<int(HWND)> selected;      // -1: none
    bool dropped = false;                   // the letters go to its open list
};

// Four kinds: a report list view, a list box, a drop-down list combo box, and the same combo box
// with its list opened before typing.
std::vector<ListKind> Kinds() {
    auto child = [](const char16_t* cls, DWORD style, HWND parent) {
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10, 200, 150, parent,
                               reinterpret_cast<HMENU>(intptr_t(7)), nullptr, nullptr);
    };
    return {
        {"list view",
         [child](HWND parent) {
             // A report view with single selection. The single column makes the item texts show
             // and be matched.
             HWND lv = child(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL, parent);
             LVCOLUMNW col{};
             col.mask = LVCF_TEXT | LVCF_WIDTH;
             col.pszText = const_cast<LPWSTR>(u"Name");
             col.cx = 150;
             ListView_InsertColumn(lv, 0, &col);
             return lv;
         },
         [](HWND lv, const std::u16string& text) {
             LVITEMW item{};
             item.mask = LVIF_TEXT;
             // Inserting at the current count appends the item.
             item.iItem = ListView_GetItemCount(lv);
             item.pszText = const_cast<LPWSTR>(text.c_str());
             ListView_InsertItem(lv, &item);
         },
         [](HWND lv, int i) {
             // Both the state mask and the new state carry focused and selected, so both bits are
             // set.
             ListView_SetItemState(lv, i, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
         },
         [](HWND lv) { return ListView_GetNextItem(lv, -1, LVNI_SELECTED); }},
        {"list box", [child](HWND parent) { return child(u"LISTBOX", LBS_NOTIFY | WS_VSCROLL, parent); },
         [](HWND lb, const std::u16string& text) {
             SendMessageW(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
         },
         [](HWND lb, int i) { SendMessageW(lb, LB_SETCURSEL, WPARAM(i), 0); },
         [](HWND lb) { return int(SendMessageW(lb, LB_GETCURSEL, 0, 0)); }},
        {"combo box", [child](HWND parent) { return child(u"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, parent); },
         [](HWND cb, const std::u16string& text) {
             SendMessageW(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
         },
         [](HWND cb, int i) { SendMessageW(cb, CB_SETCURSEL, WPARAM(i), 0); },
         [](HWND cb) { return int(SendMessageW(cb, CB_GETCURSEL, 0, 0)); }},
        {"combo box with its list dropped",
         [child](HWND parent) { return child(u"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, parent); },
         [](HWND cb, const std::u16string& text) {
             SendMessageW(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
         },
         [](HWND cb, int i) { SendMessageW(cb, CB_SETCURSEL, WPARAM(i), 0); },
         [](HWND cb) { return int(SendMessageW(cb, CB_GETCURSEL, 0, 0)); }, true},
    };
}

// One type-ahead case, run against every kind of control.
struct Case {
    const char* what;
    std::vector<std::u16string> items;
    int current;  // the focused and selected item; -1: none
    std::u16string typed;
    int expected;  // the selected item afterwards; -1: none
};

// Traces: in {alpha, beta, bravo} with bravo current, "b" searches from index 3, wraps past the
// end and finds beta at 1. With nothing current, "bz" finds beta on the "b", then "bz" matches
// nothing and beta stays. With one item current, "a" wraps round to that same item. A miss never
// clears the current selection.
const Case kCases[] = {
    {"an empty list", {}, -1, u"zz", -1},
    {"one item, nothing current, found", {u"apple"}, -1, u"a", 0},
    {"one item, nothing current, nothing found", {u"apple"}, -1, u"zz", -1},
    {"one item, current, found again round the end", {u"apple"}, 0, u"a", 0},
    {"one item, current, nothing found", {u"apple"}, 0, u"zz", 0},
    {"nothing current, nothing found", {u"alpha", u"beta", u"bravo"}, -1, u"zz", -1},
    {"nothing current, found", {u"alpha", u"beta", u"bravo"}, -1, u"b", 1},
    {"nothing current, the second letter finds nothing", {u"alpha", u"beta", u"bravo"}, -1, u"bz", 1},
    {"last current, past the end to the next match", {u"alpha", u"beta", u"bravo"}, 2, u"b", 1},
    {"last current, past the end to the first", {u"alpha", u"beta", u"avocado"}, 2, u"a", 0},
    {"middle current, nothing found", {u"alpha", u"beta", u"bravo"}, 1, u"zz", 1},
    {"letter case ignored", {u"Alpha", u"beta"}, -1, u"B", 1},
    {"Cyrillic letter case ignored", {u"Яблоко", u"груша"}, -1, u"Г", 1},
};

TEST(TypeAhead, EveryListLikeControlFindsTypedLettersSafely) {
    device::ScopedTempDevice device;
    display::TestHarness t;
    gdi::testing::ScopedTestFont font;
    ParentProbe parent;
    for (const ListKind& kind : Kinds()) {
        for (const Case& c : kCases) {
            // Names the kind and the case in every failure inside this iteration.
            SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
            HWND h = kind.make(parent.hwnd());
            ASSERT_TRUE(h);
            for (const std::u16string& item : c.items) kind.add(h, item);
            if (c.current >= 0) kind.select(h, c.current);
            SetFocus(h);
            // The list is opened after focus is given, so the typed letters go to the open list.
            if (kind.dropped) SendMessageW(h, CB_SHOWDROPDOWN, TRUE, 0);
            t.PumpUntilIdle();
            t.Type(c.typed);
            t.PumpUntilIdle();
            EXPECT_EQ(kind.selected(h), c.expected);
            // The control is destroyed and the queue pumped, so the next case starts with a new
            // control and no pending messages.
            DestroyWindow(h);
            t.PumpUntilIdle();
        }
    }
}

// A search asked for by another part of the program starts after any index:
// one outside the list searches from the first item.
TEST(TypeAhead, ListViewFindStartsFromTheFirstItemForAStartOutsideTheList) {
    device::ScopedTempDevice device;
    display::TestHarness t;
    ParentProbe parent;
    // A list view with no selection style. Only ListView_FindItem is used, and typing is not.
    HWND lv = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 200, 150, parent.hwnd(),
                              reinterpret_cast<HMENU>(intptr_t(7)), nullptr, nullptr);
    for (const char16_t* text : {u"alpha", u"beta", u"bravo"}) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = ListView_GetItemCount(lv);
        item.pszText = const_cast<LPWSTR>(text);
        // Each item's lParam is its index plus 100, so item 2 carries 102.
        item.lParam = item.iItem + 100;
        ListView_InsertItem(lv, &item);
    }
    // All the starts lie outside 0..2: negative ones, and ones at or past the item count.
    for (int start : {-1, -2, -1000, 3, 4, 1000}) {
        SCOPED_TRACE(start);
        LVFINDINFOW find{};
        find.flags = LVFI_PARTIAL | LVFI_WRAP;
        find.psz = u"b";
        // A partial, wrapping search for "b" finds beta at 1, the first b item counting from the
        // first item.
        EXPECT_EQ(ListView_FindItem(lv, start, &find), 1);
        find.flags = LVFI_STRING;
        find.psz = u"alpha";
        // Without LVFI_WRAP the exact search still finds alpha at 0, so the search began at the
        // first item and not after the start index.
        EXPECT_EQ(ListView_FindItem(lv, start, &find), 0);
        find.flags = LVFI_PARAM | LVFI_WRAP;
        find.lParam = 102;
        // The search by lParam for 102 finds item 2.
        EXPECT_EQ(ListView_FindItem(lv, start, &find), 2);
    }
    DestroyWindow(lv);
}

}  // namespace
