// Skins: the keypad repainted at once in the new faces and colours, the
// unknown skin's grey top row, and the status line's own colours.
#include "calculator/tests/numora_fixture.h"
#include "calculator/view/parts/skins.h"
#include "platform/gdi/testing.h"

namespace numora_test {
namespace {

using SkinsTest = NumoraTest;

// The pixel is sampled 4 right of and 12 below the key's top-left corner. Each skin must change
// both the released and the pressed colour there, compared with the previous skin.
TEST_F(SkinsTest, SkinCommandRepaintsAtOnceThePressedFaceToo) {
    Start();
    const POINT o = Origin();
    const RECT r = keypad::KeyRect(false, 15);
    const int px = o.x + r.left + 4, py = o.y + r.top + 12;
    const POINT seven = KeyPoint(15);
    COLORREF lastReleased = t.Pixel(px, py), lastPressed = 0;
    for (UINT command : {ID_SKIN_ARMY, ID_SKIN_METAL, ID_SKIN_BW, ID_SKIN_RUBBER}) {
        Command(command);
        const COLORREF released = t.Pixel(px, py);
        EXPECT_NE(released, lastReleased) << command;
        // A point on the view's background must show the new skin's background colour straight
        // after the command.
        EXPECT_EQ(t.Pixel(o.x + 5, o.y + 112), view->SkinColour(kRoleBackground));
        t.PenDown(seven.x, seven.y);
        t.PumpUntilIdle();
        const COLORREF pressed = t.Pixel(px, py);
        EXPECT_NE(pressed, released);
        EXPECT_NE(pressed, lastPressed);
        // Lifting the pen 60 pixels above where it went down ends the press outside the key, so
        // OnLButtonUp dispatches nothing.
        t.PenUp(seven.x, seven.y - 60);
        t.PumpUntilIdle();
        lastReleased = released;
        lastPressed = pressed;
    }
}

TEST_F(SkinsTest, UnknownSkinDrawsGreyTopRowLabels) {
    // 703 is not among the skin commands handled here; it is written before Start so it is loaded
    // at creation.
    PutSetting(u"RegSkin", u"703");
    Start();
    // The recorder catches the draw calls of one page draw, so text colours are checked per label
    // instead of reading pixels.
    gdi::testing::ScopedRecorder recorder;
    view->DrawKeypadPage(keypad::kPageCalculator);
    int topRow = 0;
    for (const auto& rec : recorder.Take()) {
        if (rec.kind != gdi::testing::DrawKind::Text) continue;
        if (rec.text == u"OFF" || rec.text == u"ANS" || rec.text == u"DEL" || rec.text == u"BS" || rec.text == u"CL") {
            EXPECT_EQ(rec.colour, RGB(100, 100, 100)) << U8(rec.text);
            ++topRow;
        } else if (rec.text == u"+") {
            EXPECT_EQ(rec.colour, RGB(255, 255, 50));
        }
    }
    // Exactly the five top-row labels must have been drawn grey.
    EXPECT_EQ(topRow, 5);
}

TEST_F(SkinsTest, StatusLineIsPaleYellowInEverySkin) {
    Start();
    for (UINT command : {ID_SKIN_ARMY, ID_SKIN_METAL, ID_SKIN_BW, ID_SKIN_RUBBER}) {
        Command(command);
        view->ShowStatusError(u"Syntax error");
        // Invalidating forces the status line to repaint in the new skin before the pixel is read.
        view->m_status.Invalidate();
        t.PumpUntilIdle();
        RECT r;
        view->m_status.GetWindowRect(&r);
        EXPECT_EQ(t.Pixel(r.right - 6, (r.top + r.bottom) / 2), RGB(255, 255, 150)) << command;
    }
}

TEST_F(SkinsTest, NotationRadiosFollowTheSkin) {
    Start();
    Command(ID_MODE_NOTATION);
    // Index 1 is the "Dec" radio in the order CreateControls gives the captions.
    EXPECT_EQ(view->m_radios[1].GetCheck(), BST_CHECKED);
    Command(ID_SKIN_ARMY);
    RECT r;
    view->m_radios[3].GetWindowRect(&r);
    // The radios take their colours from the keypad through FollowColours, so the army skin's
    // colour must reach the radio's face.
    EXPECT_EQ(t.Pixel(r.right - 3, r.top + 2), RGB(86, 99, 84));
}

}  // namespace
}  // namespace numora_test
