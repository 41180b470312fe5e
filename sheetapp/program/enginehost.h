// The engine's host: how the engine reaches the program (the view, the tab
// bar, the Tasks menu, message boxes, text measuring). The program makes one
// for its App at start and hands it to the engine (SetEngineHost); the App
// owns it, so the host never outlives the App it serves.
#pragma once
#include <string>
#include <vector>

#include "engine/model/host.h"
#include "platform/user/user.h"

struct App;
struct WorkbookDoc;

class AppEngineHost : public EngineHost {
public:
    explicit AppEngineHost(App& app) : app_(app) {}
    AppEngineHost(const AppEngineHost&) = delete;
    AppEngineHost& operator=(const AppEngineHost&) = delete;
    ~AppEngineHost() override;

    void InvalidateView() override;
    void BeginViewUpdate() override;
    void EndViewUpdate() override;
    void SheetTabBarSelectTab(int tab) override;
    void SheetTabBarRemoveTab(int tab) override;
    int ShowMessage(void* owner, const WCHAR* text, const WCHAR* caption, UINT flags) override;
    TextExtent MeasureText(const FontRec& font, const WCHAR* text, int length) override;
    // The password of a workbook being opened (passworddialogs.h).
    bool PromptPassword(std::u16string& password) override;
    bool ConfirmFileTasks() override;
    bool BreakRequested() override;
    bool RecalcBreakRequested() override;
    // The Tasks menu's items and the registry's global tasks (taskmenu.h,
    // globaltasks.h).
    void RemoveTaskMenu() override;
    void LoadGlobalTasks(WorkbookDoc& doc) override;
    // Fill and Series continue the App's custom lists.
    int CustomListCount() override;
    const WCHAR* CustomList(int n) override;

private:
    App& app_;
    // Autofit measures cell after cell outside painting: the fonts it asks
    // for are made once each and kept, with a device context to measure in.
    struct MeasureFont {
        LOGFONTW logFont;
        HFONT font;
    };
    HFONT FontForMeasuring(const FontRec& font);
    std::vector<MeasureFont> measureFonts_;
    HDC measureDc_ = nullptr;
};
