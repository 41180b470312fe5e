// Agendo's frame in this process on a throw-away device with seeded tasks,
// driven through the test harness.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pim/tasks/program/main_frame.h"
#include "pim/tasks/program/task_app.h"
#include "platform/user/testhooks.h"
#include "platform/classlib/resource_handle.h"
#include "platform/display/harness.h"
#include "platform/kernel/fault.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "tools/store-seed/seed.h"

namespace agendo_test {

class FrameTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (frame() && frame()->m_hWnd) frame()->DestroyWindow();
        t.PumpUntilIdle();
        fault::Clear();
        registry::CloseForTesting();
    }
    // Seeds the tasks (store-seed fixture lines), then starts the program.
    void Start(const std::string& fixture = {}) {
        if (!fixture.empty()) {
            std::string error;
            ASSERT_TRUE(seed::ApplyFixture(fixture, &error)) << error;
        }
        // The tests read the Russian texts, whatever language a fresh device has.
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", interfaceLanguage), ERROR_SUCCESS);
        AfxSetResourceHandle(agendoResourceModule());
        app.m_hInstance = agendoResourceModule();
        ASSERT_TRUE(app.InitInstance());
        t.PumpUntilIdle();
        ASSERT_NE(frame(), nullptr);
    }
    // N tasks "Task 0" .. with the given lines after them.
    static std::string Tasks(int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += "task Subject=\"Task " + std::to_string(i) + "\"\n";
        return out;
    }
    agendo::CMainFrame* frame() { return agendo::GetMainFrame(); }
    agendo::CMyEntry& list() { return frame()->m_list; }
    // A point inside a row, x from the row's left, in screen coordinates.
    POINT RowPoint(int row, int x) {
        RECT r{};
        ListView_GetItemRect(list().m_hWnd, row, &r, LVIR_BOUNDS);
        POINT p{r.left + x, (r.top + r.bottom) / 2};
        ClientToScreen(list().m_hWnd, &p);
        return p;
    }
    std::vector<std::u16string> Boxes() { return user::testhooks::CallTexts("messagebox"); }
    std::vector<std::u16string> Subjects() {
        std::vector<std::u16string> out;
        for (const auto* item : frame()->m_visible) out.push_back(item->record.Subject);
        return out;
    }

    DWORD interfaceLanguage = 1049;  // HKCU "MUI" "CurLang" at Start
    device::ScopedTempDevice dev;
    display::TestHarness t;
    agendo::CTaskApp app;
};

}  // namespace agendo_test
