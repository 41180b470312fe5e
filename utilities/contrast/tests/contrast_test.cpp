// Contrast in-process: the hardware values, the stored position, the moves
// handed to the panel, the progress bar, and the rotated dialog.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/progress.h"
#include "platform/controls/trackbar.h"
#include "platform/display/harness.h"
#include "platform/kernel/debug.h"
#include "platform/kernel/iocontrol.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/user/screen.h"
#include "platform/user/user.h"
#include "utilities/contrast/contrast_app.h"
#include "utilities/contrast/contrast_ids.h"
#include "utilities/contrast/contrast_setting.h"

namespace {

using contrast::kContrastValue;
using contrast::kControlPanelKey;

// Each test gets its own temporary device, a harness that runs queued steps while the dialog is
// idle, and a recorder of kernel io-control calls. dev_ is declared first, so the device exists
// before the constructor writes the English language value.
class ContrastDialog : public ::testing::Test {
protected:
    // The tests find the dialog by its English caption, whatever language a
    // fresh device has.
    ContrastDialog() { registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1033); }
    // Clears any trace sink a test set and closes the registry before the members, the temporary
    // device among them, are destroyed.
    void TearDown() override {
        debugout::SetSink(nullptr);
        registry::CloseForTesting();
    }
    // Found by caption on each call, so after a turn the helpers reach whichever dialog is up;
    // null once it has closed.
    static HWND Dialog() { return FindWindowW(nullptr, u"Contrast"); }
    static HWND Slider() { return GetDlgItem(Dialog(), IDC_SLIDER); }
    static int SliderPos() { return int(SendMessageW(Slider(), TBM_GETPOS, 0, 0)); }
    static int ProgressPos() { return int(SendDlgItemMessageW(Dialog(), IDC_PROGRESS, PBM_GETPOS, 0, 0)); }
    static std::optional<DWORD> Stored() {
        return registry::ReadDword(HKEY_CURRENT_USER, kControlPanelKey, kContrastValue);
    }
    // The slider's thumb centre on the screen.
    static POINT Thumb() {
        RECT r{};
        // The thumb rectangle comes in the slider's client coordinates. Example: (10,2)-(20,22)
        // gives a centre of (15,12), which ClientToScreen then turns into screen coordinates.
        SendMessageW(Slider(), TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(Slider(), &p);
        return p;
    }
    // The slider put at `pos` as its own code does, and the move told to the dialog.
    static void Move(int pos) {
        // The style picks the message: the rotated dialog handles WM_VSCROLL and the other handles
        // WM_HSCROLL. lParam names the slider so the progress bar follows it.
        const bool vertical = GetWindowLongW(Slider(), GWL_STYLE) & TBS_VERT;
        // Set first, so the handler's GetPos reads the new position.
        SendMessageW(Slider(), TBM_SETPOS, TRUE, pos);
        SendMessageW(Dialog(), vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, pos),
                     reinterpret_cast<LPARAM>(Slider()));
    }
    // Runs the program: each step when its dialog is idle, then it is closed.
    void Run(std::vector<std::function<void()>> steps) {
        // Steps run in order, one per idle turn, followed by the close. ContrastMain returns only
        // when no dialog is reopened, and the check that follows confirms none is left.
        for (auto& step : steps) t_.WhenIdle(step);
        t_.WhenIdle([] { PostMessageW(Dialog(), WM_CLOSE, 0, 0); });
        ContrastMain(u"");
        EXPECT_FALSE(Dialog());
    }
    // The hardware values handed to the panel, each checked to be a 4-byte contrast call.
    std::vector<int> Sent() const {
        std::vector<int> out;
        for (const panel::IoControlCall& c : recorder_.calls()) {
            EXPECT_EQ(c.code, IOCTL_PANEL_SET_CONTRAST);
            EXPECT_EQ(c.input.size(), 4u);
            // A call of the wrong size is counted as a failure above and is not read.
            if (c.input.size() != 4) continue;
            EXPECT_EQ(c.input[1] | c.input[2] | c.input[3], 0);
            out.push_back(c.input[0]);
        }
        return out;
    }

    device::ScopedTempDevice dev_;
    display::TestHarness t_;
    panel::IoControlRecorder recorder_;
};

// -5 is taken as 0 and gives 31, and 64 is taken as 63 and gives 63.
TEST(ContrastHardwareValue, LowerHalfCountsDownUpperHalfIsThePosition) {
    const struct {
        int position;
        int value;
    } cases[] = {{0, 31}, {1, 30}, {30, 1}, {31, 0}, {32, 32}, {33, 33}, {62, 62}, {63, 63}, {-5, 31}, {64, 63}};
    for (const auto& c : cases) EXPECT_EQ(contrast::HardwareValue(c.position), c.value) << c.position;
}

TEST_F(ContrastDialog, EachMoveStoresThePositionAndSendsItsHardwareValue) {
    const struct {
        int position;
        int sent;
    } cases[] = {{0, 31}, {31, 0}, {32, 32}, {63, 63}};
    std::vector<int> stored, progress;
    std::vector<std::function<void()>> steps;
    for (const auto& c : cases)
        steps.push_back([&, c] {
            Move(c.position);
            // 999 marks a missing value apart from any valid position.
            stored.push_back(int(Stored().value_or(999)));
            progress.push_back(ProgressPos());
        });
    Run(steps);
    EXPECT_EQ(Sent(), (std::vector<int>{31, 0, 32, 63}));
    EXPECT_EQ(stored, (std::vector<int>{0, 31, 32, 63}));
    EXPECT_EQ(progress, (std::vector<int>{0, 31, 32, 63}));
}

// Nothing is stored, so LoadPosition writes 31 and starts there. Only scroll messages reach the
// panel, so opening sends nothing.
TEST_F(ContrastDialog, AMissingValueStartsAt31AndIsCreated) {
    int slider = -1, progress = -1;
    Run({[&] {
        slider = SliderPos();
        progress = ProgressPos();
    }});
    EXPECT_EQ(slider, 31);
    EXPECT_EQ(progress, 31);
    EXPECT_EQ(Stored(), 31u);
    EXPECT_TRUE(Sent().empty());  // opening hands nothing to the panel
}

TEST_F(ContrastDialog, StartsAtTheStoredPositionAndAValuePastTheEndAtTheEnd) {
    // The loop runs the program again on the same device. 200 is past the end and opens at 63.
    for (const auto& [stored, shown] : {std::pair{40u, 40}, std::pair{0u, 0}, std::pair{200u, 63}}) {
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, kControlPanelKey, kContrastValue, stored), ERROR_SUCCESS);
        int slider = -1, progress = -1;
        Run({[&] {
            slider = SliderPos();
            progress = ProgressPos();
        }});
        EXPECT_EQ(slider, shown) << stored;
        EXPECT_EQ(progress, shown) << stored;
    }
}

TEST_F(ContrastDialog, ADraggedThumbIsFollowedByTheProgressBarAndTraced) {
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, kControlPanelKey, kContrastValue, 10), ERROR_SUCCESS);
    std::vector<std::u16string> trace;
    debugout::SetSink([&](const std::u16string& s) { trace.push_back(s); });
    int slider = -1, progress = -1;
    Run({[&] {
             POINT from = Thumb();
             RECT r{};
             GetWindowRect(Slider(), &r);
             // The drag ends 10 pixels right of the slider's window on the same row, which is past
             // the top end.
             t_.Drag(from.x, from.y, r.right + 10, from.y);
         },
         [&] {
             slider = SliderPos();
             progress = ProgressPos();
         }});
    EXPECT_EQ(slider, 63);
    EXPECT_EQ(progress, 63);
    EXPECT_EQ(Stored(), 63u);
    ASSERT_FALSE(Sent().empty());
    EXPECT_EQ(Sent().back(), 63);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), u" pos=63\r\n");
    // ApplyPosition traces once and sends once for each call, so the two counts match.
    EXPECT_EQ(trace.size(), Sent().size());  // one line per move handed on
}

TEST_F(ContrastDialog, WithIsRotateTheVerticalDialogOpensWithPositionZeroAtTheTop) {
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, kControlPanelKey, u"IsRotate", 1), ERROR_SUCCESS);
    bool vertical = false, noProgress = false;
    POINT top{}, bottom{};
    // -1 is never a slider position, so a skipped step shows.
    int afterHome = -1;
    Run({[&] {
             vertical = GetWindowLongW(Slider(), GWL_STYLE) & TBS_VERT;
             noProgress = GetDlgItem(Dialog(), IDC_PROGRESS) == nullptr;
             // TBM_SETPOS sends no scroll notice, so these placements neither store nor send
             // anything. The Home key is therefore the first move the panel sees.
             SendMessageW(Slider(), TBM_SETPOS, TRUE, 0);
             top = Thumb();
             SendMessageW(Slider(), TBM_SETPOS, TRUE, 63);
             bottom = Thumb();
             SetFocus(Slider());
             t_.Key("Home");
             afterHome = SliderPos();
         },
         [&] { Move(32); }});
    EXPECT_TRUE(vertical);
    EXPECT_TRUE(noProgress);
    EXPECT_LT(top.y, bottom.y);
    EXPECT_EQ(top.x, bottom.x);
    EXPECT_EQ(afterHome, 0);
    EXPECT_EQ(Stored(), 32u);
    ASSERT_GE(Sent().size(), 2u);
    // The Home key moves the thumb to position 0, and 0 maps to the hardware value 31.
    EXPECT_EQ(Sent().front(), 31);  // Home: position 0
    EXPECT_EQ(Sent().back(), 32);
}

// The screen turned while the dialog is up (the desktop window took another
// shape): the dialog made for the new orientation takes the old one's place,
// at the position the user left, and back again.
TEST_F(ContrastDialog, TheDialogTurnsWithTheScreen) {
    // Starts opposite to the expected value, so a step that never ran fails the check.
    bool verticalAfterTurn = false, verticalAfterReturn = true;
    int sliderAfterTurn = -1, progressAfterReturn = -1;
    Run({[&] {
             Move(40);
             // A screen wider than tall: the portrait dialog ends with kTurned and the vertical
             // one opens at the stored 40.
             user::ChangeScreenSize(320, 240);
         },
         [&] {
             verticalAfterTurn = GetWindowLongW(Slider(), GWL_STYLE) & TBS_VERT;
             sliderAfterTurn = SliderPos();
             Move(45);
             user::ChangeScreenSize(240, 320);
         },
         [&] {
             verticalAfterReturn = GetWindowLongW(Slider(), GWL_STYLE) & TBS_VERT;
             progressAfterReturn = ProgressPos();
         }});
    // Puts the default size back so later tests start in portrait.
    user::ChangeScreenSize(screen::kDefaultWidth, screen::kDefaultHeight);
    EXPECT_TRUE(verticalAfterTurn);
    EXPECT_EQ(sliderAfterTurn, 40);
    EXPECT_FALSE(verticalAfterReturn);
    EXPECT_EQ(progressAfterReturn, 45);
    EXPECT_EQ(Stored(), 45u);
}

TEST_F(ContrastDialog, WithoutAControlPanelKeyItIsCreatedAndTheHorizontalDialogOpens) {
    registry::Key probe;
    ASSERT_NE(probe.Open(HKEY_CURRENT_USER, kControlPanelKey), ERROR_SUCCESS);
    // Starts as true, so only a horizontal dialog that actually opened passes.
    bool vertical = true;
    Run({[&] { vertical = GetWindowLongW(Slider(), GWL_STYLE) & TBS_VERT; }});
    EXPECT_FALSE(vertical);
    // The run leaves IsRotate 0 and the default position 31 under the new key.
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, kControlPanelKey, u"IsRotate"), 0u);
    EXPECT_EQ(Stored(), 31u);
}

}  // namespace
