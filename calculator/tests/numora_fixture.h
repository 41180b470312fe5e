// A Numora running in the test's process on a throw-away device: the
// application's InitInstance builds the frame and the view as a start does,
// and the helpers tap the keypad where a person would.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calculator/program/main_frame.h"
#include "calculator/program/numora_app.h"
#include "calculator/res/ids.h"
#include "calculator/view/calc_view.h"
#include "calculator/view/parts/keypad_layout.h"
#include "platform/base/text.h"
#include "platform/classlib/resource_handle.h"
#include "platform/display/harness.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"

HINSTANCE numoraResourceModule();

namespace numora_test {

inline std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

inline std::string TextOf(const CWnd& w) {
    CString text;
    w.GetWindowText(text);
    return Utf16ToUtf8(std::u16string(text.GetString(), size_t(text.GetLength())));
}

inline std::optional<std::u16string> Setting(const char16_t* name) {
    return registry::ReadString(HKEY_LOCAL_MACHINE, kSettingsKey, name);
}

inline void PutSetting(const char16_t* name, const char16_t* value) {
    ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, kSettingsKey, name, value), ERROR_SUCCESS);
}

class NumoraTest : public ::testing::Test {
protected:
    void SetUp() override { AfxSetResourceHandle(numoraResourceModule()); }
    void TearDown() override {
        if (AfxGetMainWnd() && AfxGetMainWnd()->m_hWnd) AfxGetMainWnd()->DestroyWindow();
        app_.m_pMainWnd = nullptr;
        registry::CloseForTesting();
    }
    // Starts the calculator (after the test has put its settings).
    void Start() {
        ASSERT_TRUE(app_.InitInstance());
        t.PumpUntilIdle();
        view = GetCalcView();
        ASSERT_NE(view, nullptr);
    }
    CMainFrame* Frame() const { return static_cast<CMainFrame*>(AfxGetMainWnd()); }
    // The current mode as the class that acts for it (null when it is another).
    template <class Mode>
    Mode* ModeAs() const {
        return dynamic_cast<Mode*>(&view->CurrentMode());
    }
    // The view's client origin on the screen.
    POINT Origin() const {
        POINT p{0, 0};
        ::ClientToScreen(view->m_hWnd, &p);
        return p;
    }
    // The middle of key `index` of the current page, on the screen, wherever
    // the view lays the keypad out.
    POINT KeyPoint(int index) const {
        const RECT r = view->Geometry().Rect(keypad::KeyRect(keypad::HasThirtyFiveKeys(view->CurrentPage()), index));
        const POINT o = Origin();
        return POINT{o.x + (r.left + r.right) / 2, o.y + (r.top + r.bottom) / 2};
    }
    void TapKey(int index) {
        const POINT p = KeyPoint(index);
        t.Tap(p.x, p.y);
    }
    // Taps the key with this label on the current page.
    void TapLabel(const char16_t* label) {
        const int page = view->CurrentPage();
        for (int i = 0; i < keypad::KeyCount(page); ++i) {
            if (std::u16string(keypad::Label(page, i)) == label) {
                TapKey(i);
                return;
            }
        }
        ADD_FAILURE() << "no key " << U8(label) << " on page " << page;
    }
    void TapKeys(const std::u16string& labels) {
        for (char16_t c : labels) {
            const char16_t label[2] = {c, 0};
            TapLabel(label);
        }
    }
    void Command(UINT id) {
        Frame()->SendMessage(WM_COMMAND, id);
        t.PumpUntilIdle();
    }
    // Types into the entry with the keyboard, as a person would after tapping it.
    void TypeEntry(const std::u16string& text) {
        view->m_entry.SetFocus();
        t.PumpUntilIdle();
        t.Type(text);
        t.PumpUntilIdle();
    }
    std::string Entry() const { return TextOf(view->m_entry); }
    std::vector<std::string> History() const {
        std::vector<std::string> lines;
        for (int i = 0; i < view->m_history.GetCount(); ++i) {
            CString line;
            view->m_history.GetLBText(i, line);
            lines.push_back(Utf16ToUtf8(std::u16string(line.GetString(), size_t(line.GetLength()))));
        }
        return lines;
    }
    bool StatusShown() const {
        RECT r;
        view->m_status.GetWindowRect(&r);
        return r.right > r.left;
    }

    device::ScopedTempDevice dev;
    display::TestHarness t;
    CNumoraApp app_;
    CCalcView* view = nullptr;
};

}  // namespace numora_test
