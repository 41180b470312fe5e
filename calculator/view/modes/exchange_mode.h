// Exchange Rates: an amount converted from one currency to another through
// the rate shown in the value edit, which follows the two currency combos
// (the rate of a pair is the worth of the first over that of the second).
// The currencies come from "Data.txt"; "Currency Configuration" opens the
// Nation Edit dialog.
#pragma once
#include "calculator/view/modes/conversion_mode.h"

class ExchangeRatesMode : public ConversionMode {
public:
    using ConversionMode::ConversionMode;
    ModeId Id() const override { return ModeId::Exchange; }
    int Page() const override;
    std::span<const Placement> Layout() const override;
    void Enter() override;
    // The amount: Enter converts from there.
    CEdit& EntryEdit() override { return Controls().amount; }
    void PaintLabels(CDC& dc) override;
    void OnEnter() override { ConvertCurrency(); }
    bool OnControl(UINT id, UINT code) override;
    bool Enables(UINT command) const override;
    void OnCommand(UINT command) override;

    // Fills both currency combos and the factors, chooses the first pair and
    // shows its rate.
    void LoadNations();
    // The amount times the rate. The rate edit shows the chosen pair's rate
    // to 4 decimals; while it still shows that text, the full rate is used.
    void ConvertCurrency();

private:
    // The rate of the chosen pair into the rate edit ("%.4f"), kept whole
    // beside it; nothing when no pair is chosen or a worth is no number.
    void ShowRate();

    double m_rate = 0;
    std::u16string m_rateText;  // what the rate edit showed for m_rate
};
