#include "sheetapp/program/enginehost.h"

#include <cstring>
#include <type_traits>

#include "sheetapp/dialogs/passworddialogs.h"
#include "sheetapp/grid/paint.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/tasks/globaltasks.h"
#include "sheetapp/tasks/taskmenu.h"
#include "sheetapp/window/app.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/programname.h"
#include "sheetapp/window/tabbar.h"

void AppEngineHost::InvalidateView() { ::InvalidateView(app_, 0); }

void AppEngineHost::BeginViewUpdate() { ::BeginViewUpdate(app_); }

void AppEngineHost::EndViewUpdate() { ::EndViewUpdate(app_); }

void AppEngineHost::SheetTabBarSelectTab(int tab) {
    if (app_.tabBar) ::SheetTabBarSelectTab(*app_.tabBar, tab, true);
}

void AppEngineHost::SheetTabBarRemoveTab(int tab) {
    if (app_.tabBar) ::SheetTabBarRemoveTab(*app_.tabBar, tab);
}

// Fill and Series continue the App's custom lists.
int AppEngineHost::CustomListCount() { return int(app_.customLists.size()); }

const WCHAR* AppEngineHost::CustomList(int n) {
    if (n < 0 || size_t(n) >= app_.customLists.size()) return nullptr;
    return app_.customLists[size_t(n)].c_str();
}

int AppEngineHost::ShowMessage(void* owner, const WCHAR* text, const WCHAR* caption, UINT flags) {
    HWND window = static_cast<HWND>(owner);
    if (!window) window = app_.hwndMain;
    return MessageBoxW(window, text, caption, flags);
}

TextExtent AppEngineHost::MeasureText(const FontRec& font, const WCHAR* text, int length) {
    SIZE size{};
    if (app_.paintCache.measureDc) {
        // Cells are being painted: the cell's font is selected, zoomed.
        GetTextExtentPoint32W(app_.paintCache.measureDc, text, length, &size);
        return TextExtent{size.cx, size.cy};
    }
    if (!measureDc_) measureDc_ = CreateCompatibleDC(nullptr);
    // The font comes at the size to measure: autofit has scaled it to the
    // sheet's zoom already.
    SelectObject(measureDc_, FontForMeasuring(font));
    GetTextExtentPoint32W(measureDc_, text, length, &size);
    return TextExtent{size.cx, size.cy};
}

HFONT AppEngineHost::FontForMeasuring(const FontRec& font) {
    // A workbook has few fonts; a long run of zoom changes starts the list
    // afresh rather than letting it grow.
    constexpr size_t kMeasureFontsMax = 16;
    static_assert(std::has_unique_object_representations_v<LOGFONTW>, "compared byte by byte");
    const LOGFONTW logFont = CellFontLogFont(font, nullptr);
    for (const MeasureFont& kept : measureFonts_)
        if (std::memcmp(&kept.logFont, &logFont, sizeof logFont) == 0) return kept.font;
    if (measureFonts_.size() == kMeasureFontsMax) {
        SelectObject(measureDc_, GetStockObject(SYSTEM_FONT));
        for (const MeasureFont& kept : measureFonts_) DeleteObject(kept.font);
        measureFonts_.clear();
    }
    measureFonts_.push_back(MeasureFont{logFont, CreateFontIndirectW(&logFont)});
    return measureFonts_.back().font;
}

AppEngineHost::~AppEngineHost() {
    // The engine must not call a host that is gone.
    if (&Host() == this) SetEngineHost(nullptr);
    if (measureDc_) DeleteDC(measureDc_);
    for (const MeasureFont& kept : measureFonts_) DeleteObject(kept.font);
}

bool AppEngineHost::PromptPassword(std::u16string& password) { return AskOpenPassword(app_, password); }

bool AppEngineHost::ConfirmFileTasks() {
    if (!app_.hwndMain) return false;
    const std::u16string text = LoadAppString(IDS_FILE_TASKS);
    return MessageBoxW(app_.hwndMain, text.c_str(), kProgramTitle, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool AppEngineHost::BreakRequested() {
    // A tap while a task runs asks to break it.
    MSG msg;
    return PeekMessageW(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE) != 0;
}

bool AppEngineHost::RecalcBreakRequested() {
    // Escape waiting for the window stops a long recalculation; other keys
    // stay queued for after it.
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) || msg.wParam != VK_ESCAPE) return false;
    PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE);
    return true;
}

void AppEngineHost::RemoveTaskMenu() { ::RemoveTaskMenu(app_); }

void AppEngineHost::LoadGlobalTasks(WorkbookDoc& doc) { ::LoadGlobalTasks(doc); }
