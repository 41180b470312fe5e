// Unit Conversion: a value typed in the value edit converted from one unit of
// a category to another, at Enter and at every choice of a unit. The units
// and their factors come from "UnitData.txt"; Temperature is built in. The
// "Unit(s) Configuration" item opens the Unit Edit dialog.
#pragma once
#include "calculator/view/modes/conversion_mode.h"

class UnitConversionMode : public ConversionMode {
public:
    using ConversionMode::ConversionMode;
    ModeId Id() const override { return ModeId::Units; }
    int Page() const override;
    std::span<const Placement> Layout() const override;
    void Enter() override;
    CEdit& EntryEdit() override { return Controls().value; }
    void PaintLabels(CDC& dc) override;
    void OnEnter() override { ConvertUnits(); }
    bool OnControl(UINT id, UINT code) override;
    bool Enables(UINT command) const override;
    void OnCommand(UINT command) override;

    // Fills both unit combos and the factors with a category (0-14).
    void LoadUnitCategory(int category);
    void ConvertUnits();

private:
    void ReloadCategory();
};
