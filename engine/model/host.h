// Every call the engine makes up into the application goes through this one
// interface, so the engine builds and is tested with no window system. The
// default implementation does nothing; FakeEngineHost (fake_host.h) records
// what it is asked and measures text deterministically.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/types.h"

struct FontRec;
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
    // Polled now and then while a recalculation runs: whether the user asked
    // to stop it (Escape). The workbook is held meanwhile (WorkbookHold).
    virtual bool RecalcBreakRequested() { return false; }
    // Tasks that came with an opened file run only after the user agreed,
    // asked once per workbook: true to let them run.
    virtual bool ConfirmFileTasks() { return false; }
    // The document changed under a task: refresh the menus and the toolbar.
    virtual void UpdateCommandUI() {}
    // A program selected a range (flags 2 whole rows, 4 whole columns): the
    // view follows the active cell.
    virtual void SelectionChanged(uint32_t flags) {}
    // Height in pixels of a text broken into lines no wider than `width`
    // pixels (word break) in a cell font.
    virtual int32_t WrappedTextHeight(const FontRec& font, const WCHAR* text, int length, int width) { return 0; }
    // The user's custom lists: list n is its items, each followed by ",".
    virtual int CustomListCount() { return 0; }
    virtual const WCHAR* CustomList(int n) { return nullptr; }
};

// The host now in use (a do-nothing host unless one was set).
EngineHost& Host();
// Sets the host; null restores the do-nothing host. The engine does not own it.
void SetEngineHost(EngineHost* host);
