// A dialog holding every control kind, driven by script lines as a person
// would (taps, keys, typing), and its screenshots compared with reference
// pictures in screens/. SUITE_UPDATE_SCREENS=1 writes the references anew
// from the run; every run leaves its own pictures in the test's temporary
// folder for looking at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/base/text.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/standard.h"
#include "platform/controls/tests/parent_probe.h"
#include "platform/user/control_defs.h"
#include "platform/user/scroll.h"
#include "platform/controls/tests/res/ids.h"
#include "platform/display/harness.h"
#include "platform/display/script.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/testing.h"
#include "platform/user/dialog.h"

HINSTANCE controlstestResourceModule();

namespace fs = std::filesystem;

namespace {

// What the dialog showed when OK closed it.
struct Result {
    // Each text is read back from its control when OK is pressed.
    std::u16string name, age, secret, notes, list, droplist, combo, simple;
    UINT wrap = 0, bold = 0;
    int radio = 0;
    // The scroll bar's position when the dialog closed.
    int scroll = 0;
};

std::u16string ItemText(HWND dlg, int id) {
    // Text beyond 255 characters is cut off.
    WCHAR buf[256] = {};
    GetDlgItemTextW(dlg, id, buf, 256);
    return buf;
}

BOOL CALLBACK EveryControlProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
    // Messages that come before WM_INITDIALOG find no pointer yet, which is why WM_COMMAND checks
    // result.
    auto* result = reinterpret_cast<Result*>(GetWindowLongW(dlg, DWL_USER));
    switch (msg) {
        case WM_INITDIALOG: {
            // Keeps the Result passed through DialogBoxParamW for WM_COMMAND to fill.
            SetWindowLongW(dlg, DWL_USER, l);
            SetDlgItemTextW(dlg, IDC_NAME, u"Ada");
            // 36 is the starting age that the test replaces with 42 and steps up to 43.
            SetDlgItemInt(dlg, IDC_AGE, 36, FALSE);
            SendDlgItemMessageW(dlg, IDC_SPIN, UDM_SETRANGE32, 0, 120);
            SetDlgItemTextW(dlg, IDC_SECRET, u"hidden");
            for (const char16_t* s : {u"Cherry", u"apple", u"Banana", u"date", u"Elder", u"fig", u"grape"})
                SendDlgItemMessageW(dlg, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            for (const char16_t* s : {u"Small", u"Medium", u"Large"})
                SendDlgItemMessageW(dlg, IDC_DROPLIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            SendDlgItemMessageW(dlg, IDC_DROPLIST, CB_SETCURSEL, 1, 0);
            for (const char16_t* s : {u"Rome", u"Oslo", u"Paris", u"Lima"})
                SendDlgItemMessageW(dlg, IDC_COMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            SetDlgItemTextW(dlg, IDC_COMBO, u"Oslo");
            for (const char16_t* s : {u"one", u"two", u"three"})
                SendDlgItemMessageW(dlg, IDC_SIMPLE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            // Range 0 to 20, page 5, starting at 5; the two arrow taps in the test make it 7.
            SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 20, 5, 5, 0};
            SetScrollInfo(GetDlgItem(dlg, IDC_SCROLL), SB_CTL, &si, TRUE);
            SetDlgItemTextW(dlg, IDC_NOTES, u"Two lines\r\nof notes");
            // Only the first button starts checked; the test moves the choice to IDC_RIGHT.
            CheckRadioButton(dlg, IDC_LEFT, IDC_RIGHT, IDC_LEFT);
            return TRUE;
        }
        case WM_HSCROLL: {
            // The program moves its scroll bar, as programs do.
            HWND bar = reinterpret_cast<HWND>(l);
            int pos = GetScrollPos(bar, SB_CTL);
            switch (LOWORD(w)) {
                case SB_LINELEFT: --pos; break;
                case SB_LINERIGHT: ++pos; break;
                case SB_PAGELEFT: pos -= 5; break;
                case SB_PAGERIGHT: pos += 5; break;
                case SB_THUMBTRACK:
                // The thumb position comes in the high word; the int16_t cast keeps negative
                // values negative.
                case SB_THUMBPOSITION: pos = int16_t(HIWORD(w)); break;
                // Other codes, such as SB_ENDSCROLL, leave the bar alone.
                default: return TRUE;
            }
            SetScrollPos(bar, SB_CTL, pos, TRUE);
            return TRUE;
        }
        case WM_COMMAND:
            // The values are read before EndDialog, while the controls still exist.
            if (LOWORD(w) == IDOK && result) {
                result->name = ItemText(dlg, IDC_NAME);
                result->age = ItemText(dlg, IDC_AGE);
                result->secret = ItemText(dlg, IDC_SECRET);
                result->notes = ItemText(dlg, IDC_NOTES);
                result->droplist = ItemText(dlg, IDC_DROPLIST);
                result->combo = ItemText(dlg, IDC_COMBO);
                result->simple = ItemText(dlg, IDC_SIMPLE);
                HWND list = GetDlgItem(dlg, IDC_LIST);
                int sel = int(SendMessageW(list, LB_GETCURSEL, 0, 0));
                WCHAR buf[64] = {};
                // With nothing selected the buffer stays empty, so result->list is empty.
                if (sel >= 0) SendMessageW(list, LB_GETTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(buf));
                result->list = buf;
                result->wrap = IsDlgButtonChecked(dlg, IDC_WRAP);
                result->bold = IsDlgButtonChecked(dlg, IDC_BOLD);
                for (int id : {IDC_LEFT, IDC_CENTER, IDC_RIGHT})
                    if (IsDlgButtonChecked(dlg, id)) result->radio = id;
                result->scroll = GetScrollPos(GetDlgItem(dlg, IDC_SCROLL), SB_CTL);
            }
            // Other commands are marked handled without ending the dialog.
            if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) EndDialog(dlg, LOWORD(w));
            return TRUE;
        default: return FALSE;
    }
}

// The share of pixels that differ noticeably between two pictures (1 when
// they cannot be compared).
double Difference(const fs::path& a, const fs::path& b) {
    // An empty or missing file, or one that does not decode, counts as a failed load.
    auto load = [](const fs::path& p, gdi::Image* im) {
        std::ifstream in(p, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return !bytes.empty() && gdi::DecodePng(bytes, im);
    };
    gdi::Image x, y;
    // Pictures that cannot be compared, or differ in size, count as wholly different.
    if (!load(a, &x) || !load(b, &y) || x.width != y.width || x.height != y.height) return 1.0;
    size_t differ = 0;
    for (size_t i = 0; i < x.argb.size(); ++i) {
        int worst = 0;
        // Shifts 0, 8 and 16 cover the three colour bytes; the top, alpha byte is not compared.
        for (int shift : {0, 8, 16}) {
            int p = int((x.argb[i] >> shift) & 0xFF), q = int((y.argb[i] >> shift) & 0xFF);
            worst = std::max(worst, std::abs(p - q));
        }
        // A pixel counts only when one colour byte differs by more than 48 of 255.
        if (worst > 48) ++differ;
    }
    return double(differ) / double(x.argb.size());
}

class EveryControlTest : public ::testing::Test {
protected:
    device::ScopedTempDevice device_;
    display::TestHarness t_;
    gdi::testing::ScopedTestFont font_;
    HWND dlg_ = nullptr;
    // Full paths, in the order taken; CompareShots checks each against the reference with the same
    // file name.
    std::vector<std::string> shots_;  // the pictures taken, by name

    // Runs one script line inside the dialog's loop, which then handles
    // what it put in the queues as it would a person's input; fails the test
    // when the line is refused.
    static void Run(const std::string& line) {
        std::string error;
        // The failure is reported and the test goes on, so later lines still run.
        EXPECT_EQ(display::RunScriptLine(line, &error), display::ScriptResult::Done) << line << ": " << error;
    }
    // A tap on a control, at (dx, dy) inside it, its middle by default.
    std::string Tap(int id, int dx = -1, int dy = -1) {
        RECT r;
        GetWindowRect(GetDlgItem(dlg_, id), &r);
        // A negative offset means the middle on that axis, so Tap(IDC_WRAP, 5) lands 5 pixels in
        // from the left at half height.
        int x = dx < 0 ? (r.left + r.right) / 2 : r.left + dx;
        int y = dy < 0 ? (r.top + r.bottom) / 2 : r.top + dy;
        return "tap " + std::to_string(x) + " " + std::to_string(y);
    }
    // A tap on item `index` of a list box (or a combo's open list).
    static std::string TapItem(HWND list, int index) {
        RECT r;
        // The item rectangle is in the list's own client coordinates; x 20 stays inside its left
        // part.
        SendMessageW(list, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
        POINT p{20, (r.top + r.bottom) / 2};
        ClientToScreen(list, &p);
        return "tap " + std::to_string(p.x) + " " + std::to_string(p.y);
    }
    void Shot(const std::string& name) {
        // The process id in the folder name keeps runs that share a temporary folder apart.
        fs::path out = fs::path(::testing::TempDir()) / ("every_control_" + std::to_string(getpid()));
        fs::create_directories(out);
        Run("screenshot " + (out / (name + ".png")).string());
        shots_.push_back((out / (name + ".png")).string());
    }
    void CompareShots() {
        const char* update = std::getenv("SUITE_UPDATE_SCREENS");
        for (const std::string& shot : shots_) {
            fs::path ref = fs::path(SUITE_SOURCE_DIR) / "platform/controls/tests/screens" / fs::path(shot).filename();
            // With updating on, the run's picture replaces the reference and is not compared.
            if (update && std::string(update) == "1") {
                fs::copy_file(shot, ref, fs::copy_options::overwrite_existing);
                continue;
            }
            // Glyphs come from the system's monospaced face: a few pixels may differ.
            EXPECT_LT(Difference(shot, ref), 0.01) << shot << " against " << ref;
        }
    }
};

TEST_F(EveryControlTest, AScriptDrivesEveryControl) {
    // An owner window for the modal dialog, destroyed at the end of the test.
    HWND owner = controls::testing::TopLevelWindow(u"EveryOwner", DefWindowProcW, u"Owner");
    Result result;
    bool droppedShown = false;
    // Each line runs when the dialog's loop has handled the one before.
    auto step = [&](std::function<std::string()> line) { t_.WhenIdle([line] { Run(line()); }); };
    t_.WhenIdle([&] {
        // The first idle turn comes with the dialog open, so the active window is the dialog.
        dlg_ = GetActiveWindow();
        Shot("every_control");  // as it opens: the focus in the name, its text selected
    });
    // The name's text is selected when the dialog opens, so typing replaces "Ada".
    step([] { return "type Grace"; });
    step([] { return "key Tab"; });
    // Tab moves to the age field with its text selected, so "42" replaces 36.
    step([] { return "type 42"; });
    step([this] {
        RECT spin;
        GetWindowRect(GetDlgItem(dlg_, IDC_SPIN), &spin);
        // Two pixels below the top of the spin control hits its upper arrow, stepping 42 to 43.
        return "tap " + std::to_string((spin.left + spin.right) / 2) + " " + std::to_string(spin.top + 2);
    });
    step([this] { return Tap(IDC_WRAP, 5); });
    step([this] { return Tap(IDC_BOLD, 5); });
    // The second tap on the same box leaves it indeterminate, as the expectations below require.
    step([this] { return Tap(IDC_BOLD, 5); });
    step([this] { return Tap(IDC_RIGHT, 5); });
    // The item at index 2 must be "Cherry", which holds only if the list keeps its items in order
    // regardless of case: apple, Banana, Cherry.
    step([this] { return TapItem(GetDlgItem(dlg_, IDC_LIST), 2); });
    step([this] { return Tap(IDC_DROPLIST); });
    t_.WhenIdle([&] {
        // Read while the list is open; checked after the dialog ends.
        droppedShown = SendDlgItemMessageW(dlg_, IDC_DROPLIST, CB_GETDROPPEDSTATE, 0, 0) != 0;
        Shot("every_control_open");  // the drop-down list open over the dialog
    });
    step([this] {
        RECT field;
        GetWindowRect(GetDlgItem(dlg_, IDC_DROPLIST), &field);
        // The window just below the field is its dropped list; item 2 of Small, Medium, Large is
        // Large.
        return TapItem(WindowFromPoint(POINT{field.left + 10, field.bottom + 4}), 2);
    });
    step([this] {
        RECT c;
        GetWindowRect(GetDlgItem(dlg_, IDC_COMBO), &c);
        // Four pixels in from the right edge lands on the combo's button.
        return Tap(IDC_COMBO, c.right - c.left - 4);  // its button
    });
    step([] { return "key Down"; });  // Paris, after Oslo in the sorted list
    step([] { return "key Enter"; });
    // The point 30 pixels down inside the always-open combo is its list; item 1 of one, two, three
    // is two.
    step([this] { return TapItem(ChildWindowFromPoint(GetDlgItem(dlg_, IDC_SIMPLE), POINT{10, 30}), 1); });
    for (int i = 0; i < 2; ++i)
        step([this] {
            RECT bar;
            GetWindowRect(GetDlgItem(dlg_, IDC_SCROLL), &bar);
            // Four pixels in from the right end hits the right arrow, and the dialog's WM_HSCROLL
            // steps the position by one each time.
            return "tap " + std::to_string(bar.right - 4) + " " + std::to_string((bar.top + bar.bottom) / 2);
        });
    step([this] { return Tap(IDC_NOTES); });
    // Ctrl+End puts the caret after the notes' last character, so the typed text is appended.
    step([] { return "key Ctrl+End"; });
    // The line "type  more" types a space followed by "more".
    step([] { return "type  more"; });
    t_.WhenIdle([&] { Shot("every_control_used"); });
    step([this] { return Tap(IDOK); });
    // Runs the dialog's loop, which performs the steps queued above one at a time as it goes idle,
    // until the OK tap ends it.
    int ended = DialogBoxParamW(controlstestResourceModule(), MAKEINTRESOURCEW(IDD_ALL), owner, EveryControlProc,
                                reinterpret_cast<LPARAM>(&result));
    EXPECT_EQ(ended, IDOK);
    // Zero steps left shows that every queued step ran before the dialog closed.
    EXPECT_EQ(t_.IdleStepsLeft(), 0u);
    EXPECT_TRUE(droppedShown);
    EXPECT_EQ(result.name, u"Grace");
    EXPECT_EQ(result.age, u"43");
    EXPECT_EQ(result.secret, u"hidden");
    EXPECT_EQ(result.wrap, UINT(BST_CHECKED));
    EXPECT_EQ(result.bold, UINT(BST_INDETERMINATE));
    EXPECT_EQ(result.radio, IDC_RIGHT);
    EXPECT_EQ(result.list, u"Cherry");
    EXPECT_EQ(result.droplist, u"Large");
    EXPECT_EQ(result.combo, u"Paris");
    EXPECT_EQ(result.simple, u"two");
    EXPECT_EQ(result.scroll, 7);
    EXPECT_EQ(result.notes, u"Two lines\r\nof notes more");
    // Runs after the expectations, so a wrong value and a changed picture are both reported in the
    // same run.
    CompareShots();
    DestroyWindow(owner);
}

}  // namespace
