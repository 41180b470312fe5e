// Numora on a screen larger than the handheld's: the calculator scaled to fit
// the room under the command bar and centred in it, its keys where a person
// taps them, and the handheld's own screen again when the screen is 240 x 320.
#include <cstdlib>
#include <utility>
#include <vector>

#include "calculator/tests/numora_fixture.h"
#include "platform/user/screen.h"
#include "platform/user/user.h"

namespace numora_test {
namespace {

class NumoraScreen : public NumoraTest {
protected:
    void TearDown() override {
        user::ChangeScreenSize(screen::kDefaultWidth, screen::kDefaultHeight);
        NumoraTest::TearDown();
    }
    void Resize(int width, int height) {
        ASSERT_TRUE(user::ChangeScreenSize(width, height));
        t.PumpUntilIdle();
    }
    std::vector<COLORREF> Screen() const {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < screen::Height(); ++y)
            for (int x = 0; x < screen::Width(); ++x) pixels.push_back(screen::Pixel(x, y));
        return pixels;
    }
};

TEST_F(NumoraScreen, TheCalculatorIsScaledToFitAndCentred) {
    Start();
    for (auto [width, height] : {std::pair{800, 480}, std::pair{1280, 800}, std::pair{480, 800}}) {
        Resize(width, height);
        RECT frame, client;
        Frame()->GetClientRect(&frame);
        view->GetClientRect(&client);
        // The view takes the frame under the command bar, one pixel out at each side.
        EXPECT_EQ(client.right, frame.right + 2) << width << "x" << height;
        EXPECT_EQ(client.bottom, frame.bottom - 26) << width << "x" << height;
        const ViewGeometry& g = view->Geometry();
        const RECT design = g.Design();
        EXPECT_GT(g.Factor(), 1.5) << width << "x" << height;
        // It fits, touching two opposite sides, with the room left shared out.
        EXPECT_GE(design.left, 0);
        EXPECT_GE(design.top, 0);
        EXPECT_LE(design.right, client.right);
        EXPECT_LE(design.bottom, client.bottom);
        EXPECT_LE(std::abs((design.left - client.left) - (client.right - design.right)), 1);
        EXPECT_LE(std::abs((design.top - client.top) - (client.bottom - design.bottom)), 1);
        EXPECT_TRUE(design.right - design.left >= client.right - 1 || design.bottom - design.top >= client.bottom - 1);
        // A key is where it shows: tapped, it types; the key drawn pressed is
        // the scaled key's.
        TapKeys(u"7*6");
        EXPECT_EQ(Entry(), "7*6") << width << "x" << height;
        TapLabel(u"Enter");
        EXPECT_NE(Entry().find("42"), std::string::npos) << Entry();
        const RECT pressed = view->PressedKeyRect();
        // Edges are rounded each on its own: within a pixel of the scaled width.
        EXPECT_NEAR(pressed.right - pressed.left, 85 * g.Factor(), 1);
        // The entry edit and the history list grew with the keys.
        RECT entry;
        view->m_entry.GetWindowRect(&entry);
        EXPECT_NEAR(entry.right - entry.left, 220 * g.Factor(), 1);
    }
}

TEST_F(NumoraScreen, BackOnTheHandheldsScreenItIsTheHandheldsCalculatorAgain) {
    Start();
    const std::vector<COLORREF> before = Screen();
    Resize(800, 480);
    Resize(screen::kDefaultWidth, screen::kDefaultHeight);
    EXPECT_TRUE(view->Geometry().AtDesignSize());
    RECT client;
    view->GetClientRect(&client);
    EXPECT_EQ(client.right, ViewGeometry::kDesignWidth);
    EXPECT_EQ(client.bottom, ViewGeometry::kDesignHeight);
    EXPECT_TRUE(Screen() == before) << "the screen differs from the one before the resize";
}

// The status line's reports take their places in the scaled calculator.
TEST_F(NumoraScreen, ReportsShowInTheScaledStatusLine) {
    Start();
    Resize(1280, 800);
    view->ShowStatusError(u"Syntax error");
    t.PumpUntilIdle();
    RECT line;
    view->m_status.GetWindowRect(&line);
    ::ScreenToClient(view->m_hWnd, reinterpret_cast<POINT*>(&line.left));
    ::ScreenToClient(view->m_hWnd, reinterpret_cast<POINT*>(&line.right));
    EXPECT_EQ(line.left, view->Geometry().Point(10, 89).x);
    EXPECT_EQ(line.top, view->Geometry().Point(10, 89).y);
    EXPECT_NEAR(line.right - line.left, 220 * view->Geometry().Factor(), 1);
}

// The history list's drop button, and its arrow, grow with the calculator:
// left of where the handheld's button would end, the scaled one's face
// shows; back at the handheld's size the button is a scroll bar's width.
TEST_F(NumoraScreen, TheHistoryArrowGrowsWithTheCalculator) {
    Start();
    const int handheldButton = GetSystemMetrics(SM_CXVSCROLL);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    auto faceAt = [&](int fromRight) {
        RECT box;
        view->m_history.GetWindowRect(&box);
        return screen::Pixel(box.right - fromRight, box.top + 3) == face;
    };
    for (auto [width, height] : {std::pair{480, 800}, std::pair{1280, 720}}) {
        Resize(width, height);
        const double factor = view->Geometry().Factor();
        ASSERT_GT(factor, 1.5) << width << "x" << height;
        EXPECT_TRUE(faceAt(int(handheldButton * factor * 3 / 4))) << width << "x" << height;
        EXPECT_TRUE(faceAt(handheldButton + 3)) << width << "x" << height;
    }
    Resize(screen::kDefaultWidth, screen::kDefaultHeight);
    EXPECT_TRUE(faceAt(handheldButton - 3));
    EXPECT_FALSE(faceAt(handheldButton + 3));
}

}  // namespace
}  // namespace numora_test
