// Programming: the entry holds a program of the calculator's BASIC; Enter
// runs it and writes its output under the program (a tap on the screen stops
// a run that does not end). The category combo lists the stored
// subfunctions; the menu's Make, Save and Load write and read their files;
// sto1, sto2, load1 and load2 keep pieces of text.
#pragma once
#include "calculator/view/modes/calc_mode.h"

class ProgrammingMode : public CalcMode {
public:
    using CalcMode::CalcMode;
    ModeId Id() const override { return ModeId::Programming; }
    int Page() const override;
    std::span<const Placement> Layout() const override;
    void Enter() override;
    // The hardware Enter key is a new line of the program.
    bool TakesHardwareEnter() const override { return false; }
    void OnEnter() override { RunProgram(); }
    void OnMemoryKey(int slot, bool store) override;
    bool OnControl(UINT id, UINT code) override;
    bool Enables(UINT command) const override;
    void OnCommand(UINT command) override;

    void RunProgram();
    void FillSubFunctionCombo();
    // The Make dialog's OK: the name and comment kept, the file written.
    void SaveSubFunction(const std::u16string& name, const std::u16string& comment);

private:
    void OnSubFunctionSelChange();
    void Save();
    void StoreMemory(int slot);
    void RecallMemory(int slot);
};
