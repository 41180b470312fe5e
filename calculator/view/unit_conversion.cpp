// Unit Conversion and Exchange Rates: the category, unit and currency
// combos filled from the data files, and the conversions on Enter and on
// every choice of a unit or currency.
#include "calculator/data/data_files.h"
#include "calculator/dialogs/constant_edit_dlg.h"
#include "calculator/dialogs/nation_edit_dlg.h"
#include "calculator/dialogs/unit_edit_dlg.h"
#include "calculator/engine/expr_evaluator.h"
#include "calculator/res/ids.h"
#include "calculator/view/answer_format.h"
#include "calculator/view/calc_view.h"
#include "calculator/data/conversion.h"

namespace {

// Unit and currency errors sit a little lower than the others.
constexpr int kConversionStatusY = 94;

}  // namespace

// The unit data file is read for category 0 before the selection is set, so the combo shows
// category 0 with its units already loaded.
void CCalcView::FillUnitCategories() {
    m_categoryCombo.ResetContent();
    for (const char16_t* name : kUnitCategoryNames) m_categoryCombo.AddString(name);
    LoadUnitCategory(0);
    SelectFactorPair();
    m_categoryCombo.SetCurSel(0);
    CaretToEnd(m_value);
}

// Entry 0 "from" and entry 1 "to"; an absent entry stays unselected.
void CCalcView::SelectFactorPair() {
    // With only one unit, "to" stays at -1, and ChosenFactors then reports no pair.
    m_fromCombo.SetCurSel(m_fromCombo.GetCount() > 0 ? 0 : -1);
    m_toCombo.SetCurSel(m_toCombo.GetCount() > 1 ? 1 : -1);
}

void CCalcView::LoadUnitCategory(int category) {
    // Both combos and the factor list are emptied together so that combo index i keeps naming
    // m_factors[i].
    m_factors.clear();
    m_fromCombo.ResetContent();
    m_toCombo.ResetContent();
    const std::optional<std::u16string> text = data_files::ReadDataFile(data_files::kUnitDataFile);
    if (!text) {
        ShowStatusError(u"Can't Open File");
        return;
    }
    // Temperature adds scale names but no factors, so m_factors stays empty; ConvertUnits then
    // uses the combo indexes themselves.
    if (category == kTemperatureCategory) {
        for (const char16_t* scale : kTemperatureScaleNames) {
            m_fromCombo.AddString(scale);
            m_toCombo.AddString(scale);
        }
        return;
    }
    // A category of -1, as GetCurSel gives with nothing selected, leaves both combos empty.
    if (category < 0 || category >= kUnitCategories) return;
    FillFactors(*text, kUnitCategoryNames[category]);
}

// The items of a section into both combos and the factor list.
bool CCalcView::FillFactors(const std::u16string& text, const std::u16string& section) {
    const std::optional<std::u16string> body = data_files::ExtractSection(text, section);
    if (!body) {
        ShowStatusError(u"File format does not fix to law");
        return false;
    }
    for (const data_files::Item& item : data_files::SplitItems(*body)) {
        m_fromCombo.AddString(item.name.c_str());
        m_toCombo.AddString(item.name.c_str());
        m_factors.push_back(item.value);
    }
    return true;
}

void CCalcView::LoadNations() {
    m_factors.clear();
    m_fromCombo.ResetContent();
    m_toCombo.ResetContent();
    if (const std::optional<std::u16string> text = data_files::ReadDataFile(data_files::kDataFile)) {
        // A format error returns before the pair and rate are reset, so the rate edit keeps its
        // old text; an unreadable file still runs them, which empties the rate.
        if (!FillFactors(*text, u"ExchNation")) return;
    } else {
        ShowStatusError(u"Can't Open File");
    }
    SelectFactorPair();
    ShowRate();
}

// The factors of the chosen pair, or false when either is not chosen.
bool CCalcView::ChosenFactors(std::u16string* from, std::u16string* to) const {
    const int f = m_fromCombo.GetCurSel(), t = m_toCombo.GetCurSel();
    // The bound check also covers combos that hold more entries than factors, as the temperature
    // scales do.
    if (f < 0 || t < 0 || size_t(f) >= m_factors.size() || size_t(t) >= m_factors.size()) return false;
    *from = m_factors[size_t(f)];
    *to = m_factors[size_t(t)];
    return true;
}

void CCalcView::ShowRate() {
    std::u16string from, to;
    m_value.SetWindowText(ChosenFactors(&from, &to) ? ComputeRate(from, to).c_str() : u"");
}

std::u16string CCalcView::ComputeRate(const std::u16string& a, const std::u16string& b) {
    CExprEvaluator evaluator;
    double rate = 0;
    try {
        // On error the caret goes to the entry, not the rate edit, and the status line is at its
        // usual height rather than the lower conversion one.
        rate = evaluator.Evaluate(RateText(a, b), m_settings.angle);
    } catch (const CExprEvaluator::Error&) {
        CaretToEnd(m_entry);
        ShowStatusError(evaluator.GetErrorText());
        return u"";
    }
    char text[400];
    // Always four decimals, whatever figures is set to: a rate of 1.5 gives "1.5000". The ASCII
    // digits are widened character by character.
    std::snprintf(text, sizeof text, "%.4f", rate);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

void CCalcView::ConvertUnits() {
    const int category = m_categoryCombo.GetCurSel();
    const int from = m_fromCombo.GetCurSel(), to = m_toCombo.GetCurSel();
    const std::u16string input = WindowText(m_value);
    // Empty input leaves the old result shown.
    if (input.empty()) {
        m_fresh = true;
        return;
    }
    CExprEvaluator evaluator;
    double result = 0;
    try {
        if (category == kTemperatureCategory) {
            // A scale not chosen on either side ends quietly, with no status report.
            if (from < 0 || to < 0) {
                CaretToEnd(m_value);
                return;
            }
            result = ConvertTemperature(evaluator.Evaluate(input, m_settings.angle), from, to);
        } else {
            std::u16string fromFactor, toFactor;
            if (!ChosenFactors(&fromFactor, &toFactor)) {
                CaretToEnd(m_value);  // no pair chosen: nothing to convert with
                return;
            }
            // The target unit's factor is passed before the source unit's.
            result = evaluator.Evaluate(UnitConversionText(input, toFactor, fromFactor), m_settings.angle);
        }
    } catch (const CExprEvaluator::Error&) {
        CaretToEnd(m_value);
        ShowStatusError(evaluator.GetErrorText(), kConversionStatusY);
        return;
    }
    // The answer becomes the saved last answer, and m_fresh makes the next constant or subfunction
    // insertion empty the entry first.
    const std::u16string answer = FormatByFigures(result, m_settings.figures);
    m_result.SetWindowText(answer.c_str());
    CaretToEnd(m_value);
    m_settings.lastAnswer = answer;
    HideStatusLine();
    m_fresh = true;
}

void CCalcView::ConvertCurrency() {
    // At focus index 1, Enter only puts the caret at the end of the amount; the conversion runs
    // only at index 2, and any other index does nothing.
    if (m_focusIndex == 1) {
        CaretToEnd(m_amount);
        return;
    }
    if (m_focusIndex != 2) return;
    const std::u16string rate = WindowText(m_value), amount = WindowText(m_amount);
    if (rate.empty() || amount.empty()) {
        m_fresh = true;
        return;
    }
    CExprEvaluator evaluator;
    double result = 0;
    try {
        // Both texts are evaluated as expressions, so an amount of 100 at rate 1.5 gives 150, and
        // an error in either one reaches the same handler.
        result = evaluator.Evaluate(amount, m_settings.angle) * evaluator.Evaluate(rate, m_settings.angle);
    } catch (const CExprEvaluator::Error&) {
        CaretToEnd(m_amount);
        ShowStatusError(evaluator.GetErrorText(), kConversionStatusY);
        return;
    }
    const std::u16string answer = FormatByFigures(result, m_settings.figures);
    m_settings.lastAnswer = answer;
    // The saved answer keeps the ungrouped text; only the display gets GroupDigits.
    m_result.SetWindowText(GroupDigits(answer).c_str());
    HideStatusLine();
    m_fresh = true;
}

void CCalcView::OnCategorySelChange() {
    // The category combo is shared between modes: Programming fills it with subfunction names and
    // Units with categories, and other modes ignore a change.
    if (m_settings.mode == kModeProgramming) {
        OnSubFunctionSelChange();
    } else if (m_settings.mode == kModeUnits) {
        LoadUnitCategory(m_categoryCombo.GetCurSel());
        SelectFactorPair();
        CaretToEnd(m_value);
    }
}

void CCalcView::OnUnitSelChange() {
    if (m_settings.mode == kModeExchange) {
        ShowRate();
        const RECT rateUnit{110, 50, 230, 70};
        InvalidateRect(&rateUnit, FALSE);
    } else if (m_settings.mode == kModeUnits) {
        ConvertUnits();
    }
    CaretToEnd(m_value);
}

// ---- The data editors ------------------------------------------------------------

void CCalcView::OnConstants() {
    CConstantEditDlg dlg([this](const std::u16string& text) { InsertConstant(text); }, GetParent());
    dlg.DoModal();
}

void CCalcView::OnUnitConfiguration() {
    CUnitEditDlg dlg(GetParent());
    dlg.DoModal();
    // Reloading the selected category shows the edited units, but it resets the pair to entries 0
    // and 1.
    if (m_settings.mode == kModeUnits) OnCategorySelChange();
}

void CCalcView::OnCurrencyConfiguration() {
    CNationEditDlg dlg([this] { LoadNations(); }, GetParent());
    dlg.DoModal();
}

// Constants in Engineering, units in Unit Conversion, currencies in Exchange Rates.
void CCalcView::OnUpdateModeOnly(CCmdUI* ui) {
    // Any command id other than ID_CONSTANTS and ID_UNIT_CONFIG is tied to Exchange Rates.
    const int mode = ui->m_nID == ID_CONSTANTS ? kModeEngineering : ui->m_nID == ID_UNIT_CONFIG ? kModeUnits : kModeExchange;
    ui->Enable(m_settings.mode == mode);
}

void CCalcView::InsertConstant(const std::u16string& text) {
    // m_fresh is cleared either way, so only the first constant after an answer replaces the
    // entry; later ones go in at the caret.
    if (m_fresh) {
        m_entry.SetWindowText(u"");
        CaretToEnd(m_entry);
    }
    m_fresh = false;
    m_entry.ReplaceSel(text.c_str(), TRUE);
    m_entry.SetFocus();
}
