#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/tests/parent_probe.h"
#include "platform/display/harness.h"
#include "platform/display/script.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/testing.h"
#include "platform/user/gesture.h"
#include "platform/user/menu.h"
#include "platform/controls/tests/res/ids.h"

HINSTANCE controlstestResourceModule();

namespace {

std::u16string Text(HMENU menu, UINT item, UINT flags) {
    WCHAR buf[64];
    GetMenuStringW(menu, item, buf, 64, flags);
    return buf;
}

TEST(Menus, AnItemFoundByCommandDeepInTheTreeCanBeCheckedGreyedAndRenamed) {
    HMENU bar = LoadMenuW(controlstestResourceModule(), MAKEINTRESOURCEW(IDR_MENU));
    ASSERT_TRUE(IsMenu(bar));
    EXPECT_EQ(GetMenuItemCount(bar), 3);
    HMENU view = GetSubMenu(bar, 2);
    HMENU zoom = GetSubMenu(view, 0);
    ASSERT_NE(zoom, nullptr);
    // By command from the bar: two levels down.
    EXPECT_EQ(CheckMenuItem(bar, ID_ZOOM80, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
    EXPECT_EQ(EnableMenuItem(bar, ID_ZOOM70, MF_BYCOMMAND | MF_GRAYED), UINT(MF_ENABLED));
    EXPECT_TRUE(ModifyMenuW(bar, ID_ZOOM100, MF_BYCOMMAND | MF_STRING, ID_ZOOM100, u"&Actual size"));
    EXPECT_TRUE(GetMenuState(zoom, 1, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(zoom, 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_EQ(Text(zoom, 2, MF_BYPOSITION), u"&Actual size");
    EXPECT_FALSE(GetMenuState(zoom, 2, MF_BYPOSITION) & MF_CHECKED);  // a modified item starts afresh
    EXPECT_EQ(GetMenuState(bar, 12345, MF_BYCOMMAND), kMenuStateNotFound);
    EXPECT_EQ(EnableMenuItem(bar, 12345, MF_BYCOMMAND | MF_GRAYED), UINT(-1));
    // Radio marks within one menu.
    EXPECT_TRUE(CheckMenuRadioItem(bar, ID_ZOOM70, ID_ZOOM100, ID_ZOOM70, MF_BYCOMMAND));
    MENUITEMINFOW info{sizeof info, MIIM_STATE | MIIM_FTYPE | MIIM_ID};
    ASSERT_TRUE(GetMenuItemInfoW(zoom, 0, TRUE, &info));
    EXPECT_TRUE(info.fState & MFS_CHECKED);
    EXPECT_TRUE(info.fType & MFT_RADIOCHECK);
    EXPECT_EQ(info.wID, UINT(ID_ZOOM70));
    EXPECT_FALSE(GetMenuState(zoom, 1, MF_BYPOSITION) & MF_CHECKED);
    // A pop-up item counts its items in the state's high byte and has no command.
    EXPECT_EQ(GetMenuState(view, 0, MF_BYPOSITION) & MF_POPUP, UINT(MF_POPUP));
    EXPECT_EQ(GetMenuState(view, 0, MF_BYPOSITION) >> 8, 3u);
    EXPECT_EQ(GetMenuItemID(view, 0), UINT(-1));
    EXPECT_EQ(GetMenuItemID(view, 1), UINT(ID_FULLSCREEN));
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(zoom));  // pop-ups go with their menu
}

TEST(Menus, InsertBeforeACommandAppendDeleteAndRemove) {
    HMENU bar = LoadMenuW(controlstestResourceModule(), MAKEINTRESOURCEW(IDR_MENU));
    HMENU file = GetSubMenu(bar, 0);
    // Entries go in before a placeholder, found from the bar.
    EXPECT_TRUE(InsertMenuW(bar, ID_RECENT, MF_BYCOMMAND | MF_STRING, 5341, u"&1 a.lu"));
    EXPECT_TRUE(InsertMenuW(bar, ID_RECENT, MF_BYCOMMAND | MF_STRING, 5342, u"&2 b.lu"));
    EXPECT_TRUE(DeleteMenu(bar, ID_RECENT, MF_BYCOMMAND));
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(file); ++i) ids.push_back(GetMenuItemID(file, i));
    EXPECT_EQ(ids, (std::vector<UINT>{ID_NEW, ID_OPEN, 0, 5341, 5342, ID_EXIT}));
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));
    // A pop-up taken out with RemoveMenu lives on; DeleteMenu destroys it.
    HMENU edit = GetSubMenu(bar, 1);
    EXPECT_TRUE(RemoveMenu(bar, 1, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(edit));
    HMENU tasks = CreatePopupMenu();
    EXPECT_TRUE(AppendMenuW(tasks, MF_STRING, 41000, u"Task one"));
    EXPECT_TRUE(InsertMenuW(bar, 1, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(tasks), u"&Tasks"));
    EXPECT_EQ(Text(bar, 1, MF_BYPOSITION), u"&Tasks");
    EXPECT_EQ(GetSubMenu(bar, 1), tasks);
    EXPECT_TRUE(DeleteMenu(bar, 1, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(tasks));
    // Past the end appends; a bad position or command fails.
    EXPECT_TRUE(InsertMenuW(file, 99, MF_BYPOSITION | MF_STRING, 7, u"last"));
    EXPECT_EQ(GetMenuItemID(file, GetMenuItemCount(file) - 1), 7u);
    EXPECT_FALSE(DeleteMenu(file, 99, MF_BYPOSITION));
    EXPECT_FALSE(InsertMenuW(bar, 999, MF_BYCOMMAND | MF_STRING, 8, u"x"));
    EXPECT_FALSE(AppendMenuW(file, MF_POPUP, 0x12345, u"not a menu"));
    // Item information.
    MENUITEMINFOW add{sizeof add, MIIM_ID | MIIM_STRING | MIIM_DATA};
    add.wID = 9;
    add.dwTypeData = const_cast<LPWSTR>(u"Nine");
    add.dwItemData = 0x99;
    EXPECT_TRUE(InsertMenuItemW(file, 0, TRUE, &add));
    WCHAR buf[8];
    MENUITEMINFOW get{sizeof get, MIIM_ID | MIIM_STRING | MIIM_DATA};
    get.dwTypeData = buf;
    get.cch = 8;
    ASSERT_TRUE(GetMenuItemInfoW(file, 9, FALSE, &get));
    EXPECT_EQ(std::u16string(buf), u"Nine");
    EXPECT_EQ(get.cch, 4u);
    EXPECT_EQ(get.dwItemData, 0x99u);
    DestroyMenu(edit);
    DestroyMenu(bar);
}

class PopupTest : public ::testing::Test {
protected:
    device::ScopedTempDevice device_;
    display::TestHarness t_;
    gdi::testing::ScopedTestFont font_;
    HWND owner_ = nullptr;
    static std::vector<std::string>* log_;
    std::vector<std::string> log;

    static LRESULT CALLBACK OwnerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        if (log_ && msg == WM_INITMENUPOPUP) log_->push_back("init " + std::to_string(LOWORD(l)));
        if (log_ && msg == WM_COMMAND) log_->push_back("command " + std::to_string(LOWORD(w)));
        return DefWindowProcW(h, msg, w, l);
    }

    void SetUp() override {
        log_ = &log;
        owner_ = controls::testing::TopLevelWindow(u"MenuOwner", OwnerProc, u"Owner");
        t_.PumpUntilIdle();
    }
    void TearDown() override {
        DestroyWindow(owner_);
        log_ = nullptr;
    }

    // The screen rectangle of the open pop-up's item (the top-most pop-up).
    static RECT ItemOnScreen(int index) {
        HWND tops[16];
        int n = user::TopLevelWindows(tops, 16);
        for (int i = 0; i < n; ++i) {
            WCHAR cls[16];
            GetClassNameW(tops[i], cls, 16);
            if (std::u16string(cls) != u"#Menu" || !IsWindowVisible(tops[i])) continue;
            RECT r;
            GetWindowRect(tops[i], &r);
            int top = r.top + 1 + 2 + index * 19;
            return RECT{r.left + 1, top, r.right - 1, top + 19};
        }
        return RECT{};
    }
    static void TapItem(int index) {
        RECT r = ItemOnScreen(index);
        user::InjectPenDown((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        user::InjectPenUp((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};
std::vector<std::string>* PopupTest::log_ = nullptr;

TEST_F(PopupTest, APopupReturnsTheCommandChosenWithThePen) {
    HMENU bar = LoadMenuW(controlstestResourceModule(), MAKEINTRESOURCEW(IDR_MENU));
    HMENU edit = GetSubMenu(bar, 1);
    t_.WhenIdle([] { TapItem(2); });  // Copy
    EXPECT_EQ(TrackPopupMenuEx(edit, TPM_RETURNCMD, 20, 30, owner_, nullptr), ID_COPY);
    // A greyed item cannot be chosen; a tap outside dismisses.
    t_.WhenIdle([] { TapItem(3); });
    t_.WhenIdle([] {
        user::InjectPenDown(230, 280);
        user::InjectPenUp(230, 280);
    });
    EXPECT_EQ(TrackPopupMenuEx(edit, TPM_RETURNCMD, 20, 30, owner_, nullptr), 0);
    // Without TPM_RETURNCMD the command is posted to the owner.
    t_.WhenIdle([] { TapItem(0); });
    EXPECT_TRUE(TrackPopupMenuEx(edit, 0, 20, 30, owner_, nullptr));
    t_.PumpUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"init 0", "init 0", "init 0", "command " + std::to_string(ID_UNDO)}));
    DestroyMenu(bar);
}

// The visible pop-up windows of the open menus.
std::vector<HWND> OpenPopups() {
    std::vector<HWND> popups;
    HWND tops[16];
    int n = user::TopLevelWindows(tops, 16);
    for (int i = 0; i < n; ++i) {
        WCHAR cls[16];
        GetClassNameW(tops[i], cls, 16);
        if (std::u16string(cls) == u"#Menu" && IsWindowVisible(tops[i])) popups.push_back(tops[i]);
    }
    return popups;
}

// A tap on an item that opens a pop-up only opens it, wherever the pop-up
// finds room; the pop-up covers its item only where it fits nowhere else.
TEST_F(PopupTest, ATapOnAnItemWithAPopupOnlyOpensIt) {
    struct Case {
        const char* where;
        const char16_t* item;    // the item that opens the pop-up
        const char16_t* choice;  // each of the pop-up's items
        int choices;
        POINT at;       // where the menu opens
        bool mayCover;  // no room beside, below or above it
    };
    const Case cases[] = {
        {"room at the right", u"Open", u"First", 3, {10, 60}, false},
        {"room at the left only", u"Open", u"First", 3, {200, 60}, false},
        // clang-format off
        {"wide: below its item", u"An item that opens its pop-up menu", u"The first choice of the pop-up", 3,
         {0, 60}, false},
        {"wide: above its item", u"An item that opens its pop-up menu", u"The first choice of the pop-up", 3,
         {0, 200}, false},
        {"wide and tall: over its item", u"An item that opens its pop-up menu", u"The first choice of the pop-up",
         14, {0, 100}, true},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        HMENU menu = CreatePopupMenu();
        HMENU sub = CreatePopupMenu();
        for (int i = 0; i < c.choices; ++i) AppendMenuW(sub, MF_STRING, UINT_PTR(100 + i), c.choice);
        AppendMenuW(menu, MF_STRING, 1, u"Plain");
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), c.item);
        AppendMenuW(menu, MF_STRING, 2, u"Last");
        HWND parent = nullptr;
        RECT item{};  // the item with the pop-up, on the screen
        t_.WhenIdle([&] {
            std::vector<HWND> popups = OpenPopups();
            ASSERT_EQ(popups.size(), 1u);
            parent = popups[0];
            RECT r;
            GetWindowRect(parent, &r);
            item = RECT{r.left + 1, r.top + 1 + 2 + 19, r.right - 1, r.top + 1 + 2 + 2 * 19};
        });
        // Its label's left end, its middle and its right end: each tap leaves the pop-up open and chooses
        // nothing. (A pop-up
        // over its item takes the next tap there: one tap, at the right end.)
        for (int part = c.mayCover ? 2 : 0; part < 3; ++part) {
            t_.WhenIdle([&, part] {
                POINT p{part == 0   ? item.left + 16
                        : part == 1 ? (item.left + item.right) / 2
                                    : item.right - 3,
                        (item.top + item.bottom) / 2};
                user::InjectPenDown(p.x, p.y);
                user::InjectPenUp(p.x, p.y);
            });
            t_.WhenIdle([&, part] {
                SCOPED_TRACE(part);
                std::vector<HWND> popups = OpenPopups();
                EXPECT_EQ(popups.size(), 2u);
                POINT p{part == 0   ? item.left + 16
                        : part == 1 ? (item.left + item.right) / 2
                                    : item.right - 3,
                        (item.top + item.bottom) / 2};
                if (!c.mayCover) {
                    EXPECT_EQ(WindowFromPoint(p), parent) << "the pop-up covers its own item";
                }
            });
        }
        // Then a tap on the pop-up's second item chooses it.
        t_.WhenIdle([&] {
            for (HWND popup : OpenPopups()) {
                if (popup == parent) continue;
                RECT r;
                GetWindowRect(popup, &r);
                int y = r.top + 1 + 2 + 19 + 9;
                user::InjectPenDown((r.left + r.right) / 2, y);
                user::InjectPenUp((r.left + r.right) / 2, y);
            }
        });
        EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, c.at.x, c.at.y, owner_, nullptr), 101);
        EXPECT_EQ(t_.IdleStepsLeft(), 0u);
        t_.PumpUntilIdle();
        DestroyMenu(menu);
    }
}

// A pen that goes down on an item and is dragged chooses the item it lifts
// from, in the item's pop-up too.
TEST_F(PopupTest, ThePenDraggedFromAnItemChoosesWhereItLifts) {
    HMENU bar = LoadMenuW(controlstestResourceModule(), MAKEINTRESOURCEW(IDR_MENU));
    HMENU edit = GetSubMenu(bar, 1);
    t_.WhenIdle([] {
        RECT cut = ItemOnScreen(1), copy = ItemOnScreen(2);
        user::InjectPenDown(cut.left + 10, (cut.top + cut.bottom) / 2);
        user::InjectPenMove(copy.left + 10, (copy.top + copy.bottom) / 2);
        user::InjectPenUp(copy.left + 10, (copy.top + copy.bottom) / 2);
    });
    EXPECT_EQ(TrackPopupMenuEx(edit, TPM_RETURNCMD, 20, 30, owner_, nullptr), ID_COPY);
    // Down on "C&lear", which opens its pop-up, dragged to the pop-up's second item.
    HWND parent = nullptr;
    t_.WhenIdle([&] {
        parent = OpenPopups().at(0);
        RECT clear = ItemOnScreen(4);
        user::InjectPenDown(clear.left + 10, (clear.top + clear.bottom) / 2);
    });
    t_.WhenIdle([&] {
        std::vector<HWND> popups = OpenPopups();
        ASSERT_EQ(popups.size(), 2u);
        for (HWND popup : popups) {
            if (popup == parent) continue;
            RECT r;
            GetWindowRect(popup, &r);
            POINT lifted{(r.left + r.right) / 2, r.top + 1 + 2 + 19 + 9};
            user::InjectPenMove(lifted.x, lifted.y);
            user::InjectPenUp(lifted.x, lifted.y);
        }
    });
    EXPECT_EQ(TrackPopupMenuEx(edit, TPM_RETURNCMD, 20, 30, owner_, nullptr), ID_CLEAR_CONTENTS);
    DestroyMenu(bar);
}

TEST_F(PopupTest, KeysMoveOpenAndChoose) {
    HMENU bar = LoadMenuW(controlstestResourceModule(), MAKEINTRESOURCEW(IDR_MENU));
    HMENU edit = GetSubMenu(bar, 1);
    for (const char* key : {"Down", "Down", "Enter"}) t_.WhenIdle([key] { display::PressKey(key); });
    EXPECT_EQ(TrackPopupMenuEx(edit, TPM_RETURNCMD, 20, 30, owner_, nullptr), ID_CUT);
    // A mnemonic opens the "C&lear" pop-up; its own mnemonic chooses.
    t_.WhenIdle([] { display::TypeText(u"l"); });
    t_.WhenIdle([] { display::TypeText(u"c"); });
    EXPECT_EQ(TrackPopupMenuEx(edit, TPM_RETURNCMD, 20, 30, owner_, nullptr), ID_CLEAR_CONTENTS);
    // Right opens a pop-up item, Left closes it, Escape ends.
    for (const char* key : {"Up", "Right", "Left", "Escape"}) t_.WhenIdle([key] { display::PressKey(key); });
    EXPECT_EQ(TrackPopupMenuEx(edit, TPM_RETURNCMD, 20, 30, owner_, nullptr), 0);
    DestroyMenu(bar);
}

TEST_F(PopupTest, HoldingThePenIsAContextMenuGestureATapIsNot) {
    SHRGINFO info{sizeof info, owner_, POINT{50, 60}, SHRG_RETURNCMD};
    user::InjectPenDown(50, 60);
    user::InjectPenUp(50, 60);
    EXPECT_EQ(SHRecognizeGesture(&info), 0u);
    MSG m;
    EXPECT_TRUE(PeekMessageW(&m, owner_, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE));  // left for the caller
    t_.PumpUntilIdle();
    // As a window procedure calls it: with the pen-down message taken.
    auto down = [&] {
        user::InjectPenDown(50, 60);
        PeekMessageW(&m, owner_, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE);
    };
    down();
    t_.WhenIdle([] { devclock::Advance(600); });
    EXPECT_EQ(SHRecognizeGesture(&info), GN_CONTEXTMENU);
    user::InjectPenUp(50, 60);
    t_.PumpUntilIdle();
    // Wandering off is not a hold.
    down();
    user::InjectPenMove(70, 60);
    EXPECT_EQ(SHRecognizeGesture(&info), 0u);
}

}  // namespace
