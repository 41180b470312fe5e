// Calculator and Engineering: Enter evaluates the entry with the
// floating-point evaluator, writes the answer under it and keeps a numbered
// history of expressions and answers in the history combo. Engineering adds
// three function pages and the Constants item (the Constant Edit dialog,
// whose choice goes into the entry).
#pragma once
#include "calculator/view/modes/calc_mode.h"

class CalculatorMode : public CalcMode {
public:
    using CalcMode::CalcMode;
    ModeId Id() const override { return ModeId::Calculator; }
    int Page() const override;
    std::span<const Placement> Layout() const override;
    void OnEnter() override;
    bool OnControl(UINT id, UINT code) override;

private:
    void OnHistorySelChange();
};

class EngineeringMode : public CalculatorMode {
public:
    using CalculatorMode::CalculatorMode;
    ModeId Id() const override { return ModeId::Engineering; }
    int Page() const override;
    void Enter() override;
    bool OnChKey() override;
    bool Enables(UINT command) const override;
    void OnCommand(UINT command) override;
    // The Constant Edit dialog's choice, "(" value ")", into the entry.
    void InsertConstant(const std::u16string& text);

private:
    ChPages m_pages;
};
