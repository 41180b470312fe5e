// Dialogs and standard controls: a dialog of 40 controls created from its
// template, laid out and painted (goal: under 5 ms), a sorted list box
// filled with 10,000 items (goal: under 50 ms), and a key typed into a long
// note (goal: under 1 ms a key at 100,000 characters, as at 1,000). Run from
// a release build: build/release/bench/controls_bench.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/ui_bench.h"
#include "platform/base/text.h"
#include "platform/controls/standard.h"
#include "platform/user/control_defs.h"
#include "platform/display/harness.h"
#include "platform/kernel/testing.h"
#include "platform/user/dialog.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Ten rows of four controls: a label, an edit, a check box and a combo box,
// with a list box, a scroll bar and push buttons among them.
std::vector<DialogItemTemplate> FortyControls() {
    std::vector<DialogItemTemplate> items;
    for (short row = 0; row < 10; ++row) {
        short y = short(4 + row * 15);
        ResourceName label{u"Label:", 0};
        items.push_back({u"STATIC", label, -1, kChild, 0, 4, short(y + 2), 30, 9, 0});
        items.push_back(
            {u"EDIT", {u"text", 0}, 100 + row, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 36, y, 40, 12, 0});
        if (row == 9) {
            items.push_back({u"BUTTON", {u"OK", 0}, IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 80, y, 34, 12, 0});
            items.push_back({u"BUTTON", {u"Cancel", 0}, IDCANCEL, kChild | WS_TABSTOP, 0, 118, y, 34, 12, 0});
            continue;
        }
        items.push_back(
            {u"BUTTON", {u"Check", 0}, 200 + row, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 80, y, 34, 10, 0});
        if (row == 0)
            // clang-format off
            items.push_back({u"LISTBOX", {u"", 0}, 300, kChild | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT, 0, 118,
                             y, 34, 40, 0});
        else if (row == 4)
            items.push_back({u"SCROLLBAR", {u"", 0}, 301, kChild, 0, 118, y, 34, 9, 0});
        // clang-format on
        else
            // clang-format off
            items.push_back({u"COMBOBOX", {u"", 0}, 300 + row, kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0,
                             118, y, 34, 60, 0});
        // clang-format on
    }
    return items;
}

BOOL CALLBACK FillProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
    if (msg != WM_INITDIALOG) return FALSE;
    for (int row = 1; row < 9; ++row) {
        if (row == 4) continue;
        for (const char16_t* s : {u"one", u"two", u"three"})
            SendDlgItemMessageW(dlg, 300 + row, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendDlgItemMessageW(dlg, 300 + row, CB_SETCURSEL, 0, 0);
    }
    return TRUE;
}

// A top-level dialog (range 0), or a child dialog in a window (range 1), as
// property sheet pages are: a top-level window is also written into the
// device folder's window table, for other processes to find.
void BM_DialogOfFortyControls(benchmark::State& state) {
    device::ScopedTempDevice device;
    display::TestHarness harness;
    bool child = state.range(0) == 1;
    HWND host = child ? bench::HostWindow(harness, u"BenchHost") : nullptr;
    std::vector<DialogItemTemplate> items = FortyControls();
    DialogTemplate t{};
    t.style =
        child ? DS_CONTROL | DS_SETFONT | WS_CHILD : DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cx = 156;
    t.cy = 158;
    t.caption = u"Forty";
    t.fontSize = 8;
    t.fontName = u"Tahoma";
    t.items = items.data();
    t.count = UINT(items.size());
    if (items.size() != 40) state.SkipWithError("the template does not hold 40 controls");
    for (auto _ : state) {
        HWND dlg = CreateDialogIndirectParamW(nullptr, &t, host, FillProc, 0);
        ShowWindow(dlg, SW_SHOW);
        UpdateWindow(dlg);  // the dialog and every control paint
        bench::DestroyUntimed(state, harness, dlg);
    }
    if (host) DestroyWindow(host);
}
BENCHMARK(BM_DialogOfFortyControls)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FillSortedListBox(benchmark::State& state) {
    device::ScopedTempDevice device;
    display::TestHarness harness;
    std::vector<std::u16string> texts;
    // Texts in no order, some alike but for case.
    for (int i = 0; i < 10000; ++i) {
        unsigned k = unsigned(i) * 2654435761u;
        texts.push_back(FormatW(i % 3 ? u"Item %08X" : u"item %08x", k));
    }
    for (auto _ : state) {
        state.PauseTiming();
        HWND list = CreateWindowExW(0, u"LISTBOX", u"", WS_POPUP | WS_VISIBLE | WS_VSCROLL | LBS_SORT, 0, 0, 120, 200,
                                    nullptr, nullptr, nullptr, nullptr);
        state.ResumeTiming();
        for (const std::u16string& s : texts) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
        UpdateWindow(list);
        bench::DestroyUntimed(state, harness, list);
    }
}
BENCHMARK(BM_FillSortedListBox)->Unit(benchmark::kMillisecond);

// A task's notes: a wrapping multi-line edit holding a text of state.range(0)
// characters (words, one paragraph: typing goes on without a line break), a
// key typed at the caret and the edit painted, per iteration; range(1) puts the caret at the end (0) or in the
// middle (1).
void BM_TypeIntoALongNote(benchmark::State& state) {
    device::ScopedTempDevice device;
    display::TestHarness harness;
    HWND host = bench::HostWindow(harness, u"BenchHost");
    std::u16string text;
    size_t length = size_t(state.range(0));
    for (unsigned i = 0; text.size() < length; ++i) {
        unsigned k = i * 2654435761u;
        text.append(3 + k % 9, char16_t(u'a' + k % 26));
        text += u' ';
    }
    text.resize(length);
    HWND edit = CreateWindowExW(0, u"EDIT", text.c_str(),
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 0,
                                0, 240, 250, host, nullptr, nullptr, nullptr);
    SendMessageW(edit, EM_LIMITTEXT, 0, 0);
    SetFocus(edit);
    long at = state.range(1) ? long(length / 2) : long(length);
    SendMessageW(edit, EM_SETSEL, WPARAM(at), at);
    harness.PumpUntilIdle();
    unsigned i = 0;
    for (auto _ : state) {
        SendMessageW(edit, WM_CHAR, i % 7 == 6 ? u' ' : char16_t(u'a' + i % 26), 0);
        UpdateWindow(edit);
        ++i;
    }
    state.counters["characters"] = double(GetWindowTextLengthW(edit));
    DestroyWindow(edit);
    DestroyWindow(host);
}
BENCHMARK(BM_TypeIntoALongNote)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
