// What Unit Conversion and Exchange Rates share: the "from" and "to" combos
// filled from a section of a data file, and the factor list beside them (one
// value text per entry, in the combos' order), emptied whenever a mode is
// entered.
#pragma once
#include <string>
#include <vector>

#include "calculator/view/modes/calc_mode.h"

class ConversionMode : public CalcMode {
public:
    using CalcMode::CalcMode;
    const std::vector<std::u16string>& Factors() const { return m_factors; }

protected:
    // Empties both combos and the factor list.
    void ClearFactors();
    // The items of a section of `text` into both combos and the factor list;
    // false (and the format error shown) when the section is missing.
    bool FillFactors(const std::u16string& text, const std::u16string& section);
    // Entry 0 "from" and entry 1 "to"; an absent entry stays unselected.
    void SelectFactorPair();
    // The factors of the chosen pair, or false when either is not chosen.
    bool ChosenFactors(std::u16string* from, std::u16string* to) const;
    // Shows an answer in the result box as Figures writes it (digits in
    // groups of three when `grouped`); one too wide for the box loses
    // decimals until it fits, as a calculator's display does. The last
    // answer is the caller's and keeps them all.
    void ShowResult(double value, bool grouped);

    std::vector<std::u16string> m_factors;
};
