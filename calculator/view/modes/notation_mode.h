// Notation Conversion: whole numbers typed in base 2, 8, 10 or 16, each
// tagged with its base ("1f[16]"), combined with arithmetic and bitwise
// operators; Enter evaluates the entry with the base-n evaluator and answers
// in the base of the checked radio button, and a radio converts a single
// number at once. The base is kept in the settings.
#pragma once
#include "calculator/view/modes/calc_mode.h"

class NotationMode : public CalcMode {
public:
    using CalcMode::CalcMode;
    ModeId Id() const override { return ModeId::Notation; }
    int Page() const override;
    std::span<const Placement> Layout() const override;
    void Enter() override;
    // The radios are placed anew, so they repaint in the new colours.
    bool ReentersForSkin() const override { return true; }
    void OnEnter() override { ConvertNotation(); }
    void OnKeyCode(int code) override;
    // ANS goes in as a decimal number, and Dec is checked.
    void OnAnswerKey() override;
    void OnClearKey() override;
    bool OnControl(UINT id, UINT code) override;

    // 16, 10, 8 or 2 by the one radio checked; 0 unless exactly one is.
    int GetBase() const;
    void ConvertNotation();

private:
    void InsertNotationKey(int code);
    void InsertNotationOperator(int code);
    void OnBaseRadio(UINT id);

    // The caret in the number being typed, and whether the next digit
    // starts a new tagged number.
    int m_numberCaret = 0;
    bool m_newNumber = true;
};
