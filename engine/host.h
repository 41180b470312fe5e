// Every call the engine makes up into the application goes through this one
// interface, so the engine builds and is tested with no window system. The
// default implementation does nothing; FakeEngineHost records what it is asked
// and measures text deterministically.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/style.h"
#include "platform/base/types.h"

struct WorkbookDoc;

constexpr UINT kMessageOk = 0;  // an OK button
constexpr int kMessageResultOk = 1;

struct TextExtent {
    int32_t cx = 0;
    int32_t cy = 0;
};

class EngineHost {
public:
    virtual ~EngineHost() = default;

    // The view: redraw flags of the active sheet changed (4 selection,
    // 8 everything, 16 scrolled), and batches of changes.
    virtual void InvalidateView() {}
    virtual void BeginViewUpdate() {}
    virtual void EndViewUpdate() {}
    // The sheet tab bar.
    virtual void SheetTabBarSelectTab(int tab) {}
    virtual void SheetTabBarRemoveTab(int tab) {}
    // The Tasks menu and the global tasks kept by the application.
    virtual void RemoveTaskMenu() {}
    virtual void LoadGlobalTasks(WorkbookDoc& doc) {}
    // A message box; owner null means the main window. Returns the button.
    virtual int ShowMessage(void* owner, const WCHAR* text, const WCHAR* caption, UINT flags) {
        return kMessageResultOk;
    }
    // Width and height in pixels of a text drawn in a cell font.
    virtual TextExtent MeasureText(const FontRec& font, const WCHAR* text, int length) { return {}; }
    // Asks for a password; false when cancelled.
    virtual bool PromptPassword(std::u16string& password) { return false; }
    // A tap interrupted a running task: whether to stop it.
    virtual bool AskBreakTask() { return false; }
    // Polled while a task runs: whether the user tapped the screen.
    virtual bool BreakRequested() { return false; }
};

// The host now in use (a do-nothing host unless one was set).
EngineHost& Host();
// Sets the host; null restores the do-nothing host. The engine does not own it.
void SetEngineHost(EngineHost* host);

// A host for tests: records messages and tab-bar calls; measures each
// character as half the font's logical height (at least 1) wide.
class FakeEngineHost : public EngineHost {
public:
    struct Message {
        void* owner;
        std::u16string text;
        std::u16string caption;
        UINT flags;
    };

    void InvalidateView() override { ++invalidations; }
    void BeginViewUpdate() override { ++batchDepth; }
    void EndViewUpdate() override { --batchDepth; }
    void SheetTabBarSelectTab(int tab) override { selectedTabs.push_back(tab); }
    void SheetTabBarRemoveTab(int tab) override { removedTabs.push_back(tab); }
    void RemoveTaskMenu() override { ++taskMenuRemovals; }
    void LoadGlobalTasks(WorkbookDoc&) override { ++globalTaskLoads; }
    int ShowMessage(void* owner, const WCHAR* text, const WCHAR* caption, UINT flags) override;
    TextExtent MeasureText(const FontRec& font, const WCHAR* text, int length) override;
    bool PromptPassword(std::u16string& password) override;
    bool AskBreakTask() override { return breakAnswer; }
    bool BreakRequested() override { return breakRequested; }

    std::vector<Message> messages;
    std::vector<int> selectedTabs;
    std::vector<int> removedTabs;
    int invalidations = 0;
    int batchDepth = 0;
    int taskMenuRemovals = 0;
    int globalTaskLoads = 0;
    std::u16string passwordAnswer;
    bool passwordGiven = false;
    bool breakAnswer = false;
    bool breakRequested = false;
};
