// FakeEngineHost: the engine host of the tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/host.h"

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
    // Stops the recalculation at the poll numbered recalcBreakAtPoll
    // (counted from 0 in recalcPolls); never when negative.
    bool RecalcBreakRequested() override { return recalcPolls++ == recalcBreakAtPoll; }
    bool ConfirmFileTasks() override {
        ++fileTaskQuestions;
        return fileTaskAnswer;
    }
    void UpdateCommandUI() override { ++commandUIUpdates; }
    void SelectionChanged(uint32_t flags) override { lastSelectionFlags = flags; }
    // Lines of whole characters (each as wide as MeasureText makes it), as
    // many as fit the width, each as high as the font.
    int32_t WrappedTextHeight(const FontRec& font, const WCHAR* text, int length, int width) override;
    int CustomListCount() override { return int(customLists.size()); }
    const WCHAR* CustomList(int n) override {
        return n >= 0 && n < int(customLists.size()) ? customLists[size_t(n)].c_str() : nullptr;
    }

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
    int recalcBreakAtPoll = -1;
    int recalcPolls = 0;
    bool fileTaskAnswer = false;
    int fileTaskQuestions = 0;
    int commandUIUpdates = 0;
    uint32_t lastSelectionFlags = 0;
    std::vector<std::u16string> customLists;
};
