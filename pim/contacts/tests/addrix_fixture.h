// The fixture of the in-process tests: a device of their own, the harness,
// Addrix's frame started on it, and a few helpers to seed and inspect it.
#pragma once
#include <gtest/gtest.h>

#include "platform/base/text.h"
#include "platform/classlib/resource_handle.h"
#include "platform/display/harness.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/fault.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "pim/contacts/record/categories.h"
#include "pim/contacts/program/contacts_app.h"
#include "pim/contacts/views/detail_view.h"
#include "pim/contacts/program/main_frame.h"
#include "pim/contacts/res/ids.h"
#include "tools/store-seed/seed.h"

HINSTANCE addrixResourceModule();

namespace addrix::testing {

// Keys queued for the loop that runs at the time (a pop-up menu's).
inline void Press(std::initializer_list<int> keys) {
    for (int vk : keys) {
        user::InjectKey(vk, true);
        user::InjectKey(vk, false);
    }
}

class AddrixTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetResourceHandle(addrixResourceModule());
        // The tests read the English texts, whatever language a fresh device has.
        registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1033);
    }
    void TearDown() override {
        fault::Clear();
        if (frame && IsWindow(hwnd)) frame->DestroyWindow();
        app.m_pMainWnd = nullptr;
        registry::CloseForTesting();
    }
    void Seed(const std::string& fixture) {
        std::string error;
        ASSERT_TRUE(seed::ApplyFixture(fixture, &error)) << error;
    }
    // Contacts "Row 00" to "Row nn" in store order.
    void SeedRows(int count) {
        std::string fixture;
        for (int i = 0; i < count; ++i) {
            char line[96];
            std::snprintf(line, sizeof line, "contact FirstName=Row LastName=%02d Company=C%02d MobileTel=%s\n", i, i,
                          i % 2 ? "\"\"" : "0101");
            fixture += line;
        }
        Seed(fixture);
    }
    void Start() {
        frame = new CMainFrame;
        app.m_pMainWnd = frame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, FWS_ADDTOTITLE));
        hwnd = frame->m_hWnd;
        frame->ShowWindow(SW_SHOW);
        frame->UpdateWindow();
        t.PumpUntilIdle();
    }
    void Close() {
        frame->SendMessage(WM_CLOSE);
        t.PumpUntilIdle();
    }
    std::optional<std::u16string> Setting(const char16_t* name) {
        return registry::ReadString(HKEY_LOCAL_MACHINE, kContactKey, name);
    }
    CAgenListCtrl& List() { return frame->m_list; }
    // The screen point of a row's middle, at x 40.
    CPoint RowPoint(int row) {
        CRect r;
        ListView_GetItemRect(List().m_hWnd, row, &r, LVIR_BOUNDS);
        CPoint p(40, (r.top + r.bottom) / 2);
        ClientToScreen(List().m_hWnd, &p);
        return p;
    }
    std::vector<int> Selected() { return List().SelectedRows(); }
    std::vector<user::testhooks::Call> Boxes() {
        std::vector<user::testhooks::Call> out;
        for (const auto& call : t.Calls())
            if (call.kind == "messagebox") out.push_back(call);
        return out;
    }
    int StoredCount() {
        std::vector<CContactRow> rows;
        frame->m_pStore->BuildRows(kLayoutNameCompany, rows);
        return int(rows.size());
    }

    // The card of a list row, as a tap opens it, then the editor as a tap on
    // the card opens it.
    void OpenCard(int row) {
        List().m_rowLastOpened = row;
        frame->OpenContactCard();
        t.PumpUntilIdle();
    }
    CDetailView& OpenEditor(int row) {
        OpenCard(row);
        frame->CreateEditorView();
        t.PumpUntilIdle();
        EXPECT_NE(frame->m_pDetailView, nullptr);
        return *frame->m_pDetailView;
    }
    // The screen point of a grid cell's left part.
    CPoint CellPoint(CFieldGrid& grid, int row, int column = 1) {
        grid.EnsureVisible(row, FALSE);
        t.PumpUntilIdle();
        RECT r = grid.GetCellRect(row, column);
        CPoint p(r.left + 10, (r.top + r.bottom) / 2);
        ClientToScreen(grid.m_hWnd, &p);
        return p;
    }
    void TapCell(CFieldGrid& grid, int row, int column = 1) {
        const CPoint p = CellPoint(grid, row, column);
        t.Tap(p.x, p.y);
    }

    // A tap on a page tab strip's tab.
    void TapTab(CIconTabCtrl& tabs, int tab) {
        const RECT r = tabs.GetTabRect(tab);
        CPoint p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ClientToScreen(tabs.m_hWnd, &p);
        t.Tap(p.x, p.y);
    }

    // The texts a window draws at its next paint, with the boxes they cover.
    std::vector<gdi::testing::DrawRecord> TextsDrawn(CWnd& window) {
        gdi::testing::ScopedRecorder recorder;
        window.Invalidate();
        window.UpdateWindow();
        std::vector<gdi::testing::DrawRecord> texts;
        for (auto& r : recorder.Take())
            if (r.kind == gdi::testing::DrawKind::Text && !r.text.empty()) texts.push_back(std::move(r));
        return texts;
    }

    device::ScopedTempDevice dev;
    display::TestHarness t;
    CContactsApp app;
    CMainFrame* frame = nullptr;
    HWND hwnd = nullptr;
};

}  // namespace addrix::testing
