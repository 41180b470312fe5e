#include <gtest/gtest.h>

#include "platform/controls/tests/parent_probe.h"
#include "platform/display/harness.h"
#include "platform/kernel/testing.h"

namespace {

using controls::testing::ParentProbe;

// BM_SETSTYLE sets the button's type; its alignment and other bits stay.
TEST(ButtonStyleTest, SetStyleChangesOnlyTheType) {
    device::ScopedTempDevice device;  // a device of its own: the input panel's state is kept in it
    display::TestHarness t;
    ParentProbe parent;
    struct Case {
        DWORD created;
        WPARAM set;
        DWORD after;
    };
    const Case cases[] = {
        {0x50000101, 0x0B, 0x5000010B},  // left-aligned default push button made owner-drawn
        {0x50000E00, 0x01, 0x50000E01},
        {0x5000010B, 0xFFFF, 0x5000010F},
    };
    for (const Case& c : cases) {
        HWND b =
            CreateWindowExW(0, u"BUTTON", u"Go", c.created, 0, 0, 60, 20, parent.hwnd(), nullptr, nullptr, nullptr);
        SendMessageW(b, BM_SETSTYLE, c.set, TRUE);
        EXPECT_EQ(DWORD(GetWindowLongW(b, GWL_STYLE)), c.after) << std::hex << c.created;
        DestroyWindow(b);
    }
}

// A focused owner-drawn button stays owner-drawn: the dialog moves its
// default frame only among buttons that say they take it.
TEST(ButtonStyleTest, AnOwnerDrawnButtonTakesNoDefaultFrame) {
    device::ScopedTempDevice device;
    display::TestHarness t;
    ParentProbe parent;
    HWND drawn = CreateWindowExW(0, u"BUTTON", u"S", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 20, 20, parent.hwnd(),
                                 nullptr, nullptr, nullptr);
    HWND push = CreateWindowExW(0, u"BUTTON", u"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 30, 0, 40, 20,
                                parent.hwnd(), nullptr, nullptr, nullptr);
    EXPECT_EQ(SendMessageW(drawn, WM_GETDLGCODE, 0, 0), LRESULT(DLGC_BUTTON));
    EXPECT_EQ(SendMessageW(push, WM_GETDLGCODE, 0, 0), LRESULT(DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON));
}

// The parent draws an owner-drawn button in a context that holds the
// button's font, as the button would draw its own text.
TEST(ButtonStyleTest, AnOwnerDrawnButtonsContextCarriesItsFont) {
    device::ScopedTempDevice device;
    display::TestHarness t;
    ParentProbe parent;
    HGDIOBJ drawnWith = nullptr;
    parent.onItem = [&](UINT msg, LPARAM l) {
        if (msg == WM_DRAWITEM) drawnWith = GetCurrentObject(reinterpret_cast<DRAWITEMSTRUCT*>(l)->hDC, OBJ_FONT);
    };
    HWND drawn = CreateWindowExW(0, u"BUTTON", u"S", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 20, 20, parent.hwnd(),
                                 nullptr, nullptr, nullptr);
    LOGFONTW lf{};
    lf.lfHeight = -13;
    HFONT font = CreateFontIndirectW(&lf);
    SendMessageW(drawn, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    t.PumpUntilIdle();
    EXPECT_EQ(drawnWith, font);
    DestroyWindow(drawn);
    DeleteObject(font);
}

}  // namespace
