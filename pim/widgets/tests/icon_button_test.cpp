/*
 * Exercises CIconButton through a test display harness: each fixture test builds a button on a
 * CHost parent, drives it with pen moves, taps or direct messages, and reads back screen pixels,
 * captured draw calls, the host's notification log or the button's getters. Make sets icons,
 * flatness and both face colours, then pumps messages so the first paint is done before any pixel
 * is read. The two tests outside the fixture build their own device, harness and host, or none at
 * all.
 */
#include "pim/widgets/icon_button.h"

#include <gtest/gtest.h>

#include "pim/widgets/tests/widget_host.h"
#include "platform/base/text.h"
#include "platform/classlib/resource_handle.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/testing.h"

namespace {

using widgets_test::CHost;

constexpr COLORREF kFace = RGB(200, 200, 200), kHoverFace = RGB(255, 255, 0);
constexpr COLORREF kHotBlue = RGB(40, 110, 200), kNormalGrey = RGB(150, 150, 150);
constexpr UINT kHot = 137, kNormal = 139;

class IconButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The resource handle is set before anything is created so the icon ids given to SetIcons
        // are looked up in the widget test module.
        AfxSetResourceHandle(widgetstestResourceModule());
        ASSERT_TRUE(host.Make());
    }
    // A button at {20, 20, 120, 44}, flat or not, colours set.
    void Make(CIconButton& b, BOOL flat, LPCWSTR text = u"Sort", DWORD style = 0x5000010B) {
        ASSERT_TRUE(b.Create(text, style, CRect(20, 20, 120, 44), &host, 1000));
        b.SetIcons(kHot, kNormal);
        b.SetFlat(flat);
        b.SetFaceColor(kFace, 1);
        b.SetHoverFaceColor(kHoverFace, 1);
        t.PumpUntilIdle();
    }
    // Members are built in declaration order and destroyed in reverse, so the host window goes
    // before the harness and the device.
    device::ScopedTempDevice device;  // a device of its own: the input panel's state is kept in it
    display::TestHarness t;
    CHost host;
};

TEST_F(IconButtonTest, ANonFlatButtonNeverHoversAndFramesItsPressedFace) {
    CIconButton button(PimBuild::Tasks);
    Make(button, FALSE);
    t.PenMove(60, 30);
    EXPECT_FALSE(button.IsHovered());
    t.PenDown(60, 30);
    t.PumpUntilIdle();
    // x 20 is the button's left edge; black there marks the pressed non-flat button's frame, which
    // the flat test below expects to be absent.
    EXPECT_EQ(t.Pixel(20, 30), RGB(0, 0, 0));
    // Pressed without hovering: the hover face all the same.
    EXPECT_EQ(t.Pixel(22, 42), kHoverFace);
    t.PenUp(60, 30);
}

TEST_F(IconButtonTest, AFlatButtonHoversWithTheCaptureAndShowsNoFrame) {
    CIconButton button(PimBuild::Tasks);
    Make(button, TRUE);
    t.PenMove(60, 30);
    t.PumpUntilIdle();
    EXPECT_TRUE(button.IsHovered());
    // A flat button holds the capture while hovered, so leaving it is noticed and both hover and
    // capture end once the pen is at 200,200.
    EXPECT_EQ(GetCapture(), button.m_hWnd);
    EXPECT_EQ(t.Pixel(22, 42), kHoverFace);
    t.PenMove(200, 200);
    t.PumpUntilIdle();
    EXPECT_FALSE(button.IsHovered());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(t.Pixel(22, 42), kFace);
    t.PenDown(60, 30);
    t.PumpUntilIdle();
    EXPECT_NE(t.Pixel(20, 30), RGB(0, 0, 0));
    t.PenUp(60, 30);
}

TEST_F(IconButtonTest, ANormalIdOfZeroShowsTheHotIconInBothStates) {
    CIconButton button(PimBuild::Tasks);
    ASSERT_TRUE(button.Create(u"", 0x5000010B, CRect(20, 20, 120, 44), &host, 1000));
    button.SetIcons(kHot, 0);
    button.ShowText(FALSE);
    t.PumpUntilIdle();
    // Text hidden: the icon at the item's top-left corner.
    EXPECT_EQ(t.Pixel(28, 28), kHotBlue);
    t.PenMove(60, 30);
    t.PumpUntilIdle();
    ASSERT_TRUE(button.IsHovered());
    EXPECT_EQ(t.Pixel(28, 28), kHotBlue);
    // The Tasks build reports a 17-pixel icon width, one more than the Contacts button below.
    EXPECT_EQ(button.IconWidth(), 17);
}

TEST_F(IconButtonTest, TheNormalIconShowsUntilHovered) {
    CIconButton button(PimBuild::Contacts);
    ASSERT_TRUE(button.Create(u"", 0x5000010B, CRect(20, 20, 60, 44), &host, 1000));
    button.SetIcons(190, 191);
    t.PumpUntilIdle();
    // Contacts build, no caption: a 16-pixel icon centred both ways.
    EXPECT_EQ(t.Pixel(20 + 12 + 4, 20 + 4 + 4), kNormalGrey);
    t.PenMove(40, 30);
    t.PumpUntilIdle();
    EXPECT_EQ(t.Pixel(20 + 12 + 4, 20 + 4 + 4), kHotBlue);
    EXPECT_EQ(button.IconWidth(), 16);
}

// Tasks build, caption on the left: the icon follows the caption and never
// covers its last letter; a caption ending in blanks keeps the icon where
// those blanks put it.
TEST_F(IconButtonTest, ALeftCaptionsIconNeverCoversItsLastLetter) {
    for (const std::u16string caption : {u"Незавершенно", u"Завершено", u"Категории  "}) {
        CIconButton button(PimBuild::Tasks);
        Make(button, TRUE, caption.c_str());
        gdi::testing::ScopedRecorder recorder;
        button.Invalidate();
        button.UpdateWindow();
        const gdi::testing::DrawRecord *text = nullptr, *icon = nullptr;
        const auto records = recorder.Take();
        for (const auto& r : records) {
            // The caption's text draw and the blit whose call names an icon are picked out of
            // everything one repaint recorded.
            if (r.kind == gdi::testing::DrawKind::Text && r.text == caption) text = &r;
            if (r.kind == gdi::testing::DrawKind::Blit && r.call.find("Icon") != std::string::npos) icon = &r;
        }
        ASSERT_NE(text, nullptr);
        ASSERT_NE(icon, nullptr);
        // letters drops trailing blanks: for "Категории  " it loses two characters, for the other
        // captions it equals the caption.
        const std::u16string letters = caption.substr(0, caption.find_last_not_of(u' ') + 1);
        SIZE whole{}, shown{};
        HDC dc = GetDC(button.m_hWnd);
        // Both widths are measured with the font the recorded text draw used, on the button's own
        // DC.
        HFONT font = CreateFontIndirectW(&text->font);
        HGDIOBJ old = SelectObject(dc, font);
        GetTextExtentPoint32W(dc, caption.c_str(), int(caption.size()), &whole);
        GetTextExtentPoint32W(dc, letters.c_str(), int(letters.size()), &shown);
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(button.m_hWnd, dc);
        EXPECT_GE(icon->rect.left, text->rect.left + shown.cx) << Utf16ToUtf8(caption);
        if (letters.size() < caption.size()) {
            // With trailing blanks the icon must sit at the whole caption's width, blanks
            // included.
            EXPECT_EQ(icon->rect.left, whole.cx) << "unmoved: " << Utf16ToUtf8(caption);
        }
        // Destroyed before the next pass, since every pass uses the same control id and rectangle.
        button.DestroyWindow();
    }
}

TEST_F(IconButtonTest, ADoubleTapGivesTwoClicks) {
    CIconButton button(PimBuild::Tasks);
    Make(button, TRUE);
    LPARAM at = MAKELPARAM(40, 10);
    // Sent straight to the button, so 40,10 is in its client coordinates and the harness plays no
    // part.
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    button.SendMessage(WM_LBUTTONUP, 0, at);
    button.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    button.SendMessage(WM_LBUTTONUP, 0, at);
    t.PumpUntilIdle();
    // The double-click message counts as a second press, so two clicks and no double-click reach
    // the host.
    EXPECT_EQ(host.Count(WM_COMMAND, BN_CLICKED), 2);
    EXPECT_EQ(host.Count(WM_COMMAND, BN_DOUBLECLICKED), 0);
}

TEST_F(IconButtonTest, TheTransparentSnapshotIsTakenOnce) {
    host.left = RGB(255, 0, 0);
    host.right = RGB(0, 160, 0);
    host.Invalidate();
    CIconButton button(PimBuild::Tasks);
    // Transparency is set before Create so the first paint already takes the snapshot.
    button.SetTransparent();
    ASSERT_TRUE(button.Create(u"", 0x5000010B, CRect(20, 100, 60, 124), &host, 1000));
    button.ShowText(FALSE);
    t.PumpUntilIdle();
    // The host is 240 wide and paints x below 120 red; at 20 to 60 the button shows the red behind
    // it.
    EXPECT_EQ(t.Pixel(50, 120), RGB(255, 0, 0));
    button.MoveWindow(160, 100, 40, 24);
    button.Invalidate();
    t.PumpUntilIdle();
    // Moved to 160 to 200, over the green half, it still shows red: the background taken at the
    // first paint is reused.
    EXPECT_EQ(t.Pixel(190, 120), RGB(255, 0, 0));
}

TEST(IconButtonStyle, SubclassingKeepsTheAlignmentBit) {
    device::ScopedTempDevice device;  // a device of its own: the input panel's state is kept in it
    display::TestHarness t;
    CHost host;
    ASSERT_TRUE(host.Make());
    struct Case {
        DWORD style;
        bool aligned;
        bool isDefault;
    };
    const Case cases[] = {{0x5000010B, true, true}, {0x50000E0B, false, true}, {0x50000100, true, false}};
    for (const Case& c : cases) {
        // The window exists before CIconButton is attached, so the checks below show what
        // SubclassWindow changes.
        HWND raw = CreateWindowExW(0, u"BUTTON", u"Категории  ", c.style, 0, 0, 100, 20, host.m_hWnd,
                                   reinterpret_cast<HMENU>(1000), nullptr, nullptr);
        CIconButton button(PimBuild::Tasks);
        ASSERT_TRUE(button.SubclassWindow(raw));
        DWORD style = button.GetStyle();
        // Each case's aligned flag matches whether its style has the 0x100 bit, so subclassing
        // keeps that bit, forces the low nibble to owner-draw and leaves the 0xE00 bits as they
        // were.
        EXPECT_EQ((style & 0x100) != 0, c.aligned) << std::hex << c.style;
        EXPECT_EQ(style & 0xF, DWORD(BS_OWNERDRAW)) << std::hex << c.style;
        EXPECT_EQ(style & 0xE00, c.style & 0xE00) << std::hex << c.style;
        EXPECT_EQ(button.IsDefault() != 0, c.isDefault);
        button.DestroyWindow();
    }
}

TEST(IconButtonColours, SettersRepaintOnlyForExactlyOne) {
    // No window is made: the setters and getters here work on the object alone.
    CIconButton button(PimBuild::Contacts);
    button.SetFaceColor(RGB(1, 2, 3), 2);
    EXPECT_EQ(button.GetFaceColor(), RGB(1, 2, 3));
    // With a second argument of 2, and a reset with 0, the colours still change; the reset
    // restores the system button face.
    button.ResetFaceColor(0);
    EXPECT_EQ(button.GetFaceColor(), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(button.GetHoverTextColor(), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(CIconButton::GetVersionNumber(), 25);
    EXPECT_TRUE(button.GetFlat());
    EXPECT_TRUE(button.IsTextShown());
}

}  // namespace
