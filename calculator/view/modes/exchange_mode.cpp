/*
 * Exchange Rates: LoadNations fills the currency combos and the factor list from the data file,
 * and ShowRate evaluates the pair's rate into m_rate and writes its four-decimal text into the
 * value edit. A combo change recomputes the rate and repaints the unit label. Enter in the amount
 * edit multiplies the amount by the rate and shows the result. Currency Configuration reloads the
 * currencies after its dialog, and PaintLabels draws the arrow between the combos and the rate's
 * unit.
 */
#include "calculator/view/modes/exchange_mode.h"

#include <cstdio>

#include "calculator/data/conversion.h"
#include "calculator/data/data_files.h"
#include "calculator/dialogs/nation_edit_dlg.h"
#include "calculator/engine/expr_evaluator.h"
#include "calculator/res/ids.h"
#include "calculator/view/parts/answer_format.h"
#include "calculator/view/parts/keypad_layout.h"
#include "calculator/view/parts/keypad_painter.h"

namespace {

constexpr Placement kLayout[] = {
    {IDC_FROM, {10, 20, 100, 115}},  {IDC_TO, {130, 20, 100, 115}},    {IDC_VALUE, {10, 50, 100, 20}},
    {IDC_AMOUNT, {10, 80, 100, 20}}, {IDC_RESULT, {130, 80, 100, 20}},
};

// Where the rate's unit ("Euro / US Dollar") is painted: on the rate's line,
// or, when it is too long for it, on two lines over and under it.
constexpr RECT kRateUnit{110, 50, 230, 70};
constexpr RECT kRateUnitTop{110, 42, 230, 60}, kRateUnitBottom{110, 60, 230, 78};
// Covers both placements of the unit; it is invalidated when a currency changes.
constexpr RECT kRateUnitArea{110, 40, 230, 80};

}  // namespace

int ExchangeRatesMode::Page() const { return keypad::kPageExchange; }

std::span<const Placement> ExchangeRatesMode::Layout() const { return kLayout; }

void ExchangeRatesMode::Enter() {
    CaretToEnd(Controls().value);
    LoadNations();
    // The caret is set again because LoadNations rewrites the value edit.
    CaretToEnd(Controls().value);
}

// The rate's unit: the target currency per source currency.
void ExchangeRatesMode::PaintLabels(CDC& dc) {
    RECT arrow = Place(RECT{103, 20, 137, 40});
    dc.DrawText(u"-->", -1, &arrow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    CString to, from;
    // A combo with nothing chosen leaves its name empty.
    if (Controls().to.GetCurSel() >= 0) Controls().to.GetLBText(Controls().to.GetCurSel(), to);
    if (Controls().from.GetCurSel() >= 0) Controls().from.GetLBText(Controls().from.GetCurSel(), from);
    CFont rateFont;
    // The unit's face is 13 design units high, scaled by the view geometry.
    CreateTahoma(rateFont, m_ctx.geometry.Length(13), FW_NORMAL);
    CFont* old = dc.SelectObject(&rateFont);
    const std::u16string target = std::u16string(to.GetString()) + u" /", source = from.GetString();
    const std::u16string unit = target + u" " + source;
    constexpr UINT kLine = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    RECT line = Place(kRateUnit);
    if (dc.GetTextExtent(unit.c_str(), int(unit.size())).cx <= line.right - line.left) {
        dc.DrawText(unit.c_str(), -1, &line, kLine);
    } else {
        // A name longer than its line ends in "...".
        RECT top = Place(kRateUnitTop), bottom = Place(kRateUnitBottom);
        dc.DrawText(target.c_str(), -1, &top, kLine | DT_END_ELLIPSIS);
        dc.DrawText(source.c_str(), -1, &bottom, kLine | DT_END_ELLIPSIS);
    }
    dc.SelectObject(old);
}

void ExchangeRatesMode::LoadNations() {
    ClearFactors();
    if (const std::optional<std::u16string> text = data_files::ReadDataFile(data_files::kDataFile)) {
        // A missing section stops here with the combos empty. An unreadable file shows its error
        // but still runs the selection and rate on the empty combos, which leaves the value edit
        // empty.
        if (!FillFactors(*text, u"ExchNation")) return;
    } else {
        Status().ShowError(u"Can't Open File");
    }
    SelectFactorPair();
    ShowRate();
}

void ExchangeRatesMode::ShowRate() {
    // Cleared first, so with no chosen pair or an evaluation error the value edit is emptied.
    m_rateText.clear();
    std::u16string from, to;
    if (ChosenFactors(&from, &to)) {
        CExprEvaluator evaluator;
        try {
            m_rate = evaluator.Evaluate(RateText(from, to), Angle());
            char text[400];
            // Four decimals: a rate of 1.23456 is shown as "1.2346".
            std::snprintf(text, sizeof text, "%.4f", m_rate);
            m_rateText.assign(text, text + std::char_traits<char>::length(text));
        } catch (const CExprEvaluator::Error&) {
            CaretToEnd(Controls().entry);
            Status().ShowError(evaluator.GetErrorText());
        }
    }
    Controls().value.SetWindowText(m_rateText.c_str());
}

// Enter converts only from the amount; in the rate it moves on to the amount.
void ExchangeRatesMode::ConvertCurrency() {
    CEdit& amountEdit = Controls().amount;
    // Enter in the rate edit converts nothing; it only moves the amount edit's caret to its end.
    if (State().focusIndex == kFocusValue) {
        CaretToEnd(amountEdit);
        return;
    }
    if (State().focusIndex != kFocusAmount) return;
    const std::u16string rate = WindowText(Controls().value), amount = WindowText(amountEdit);
    // A missing rate or amount leaves the result alone and marks the input fresh.
    if (rate.empty() || amount.empty()) {
        State().fresh = true;
        return;
    }
    CExprEvaluator evaluator;
    double result = 0;
    try {
        const double value = evaluator.Evaluate(amount, Angle());
        // The rate shown is rounded; a rate the user typed is taken as typed.
        result = value * (!m_rateText.empty() && rate == m_rateText ? m_rate : evaluator.Evaluate(rate, Angle()));
    } catch (const CExprEvaluator::Error&) {
        CaretToEnd(amountEdit);
        Status().ShowError(evaluator.GetErrorText(), StatusLine::kConversionErrorY);
        return;
    }
    // The last answer keeps the result as Figures writes it, while the box may show fewer
    // decimals.
    Settings().lastAnswer = FormatByFigures(result, Settings().figures);
    ShowResult(result, true);
    Status().Hide();
    State().fresh = true;
}

bool ExchangeRatesMode::OnControl(UINT id, UINT code) {
    // Only a new selection in the from or to combo is handled; other notifications go back to the
    // view.
    if (code != CBN_SELCHANGE || (id != IDC_FROM && id != IDC_TO)) return false;
    ShowRate();
    const RECT area = Place(kRateUnitArea);
    m_ctx.view.InvalidateRect(&area, FALSE);
    CaretToEnd(Controls().value);
    return true;
}

bool ExchangeRatesMode::Enables(UINT command) const {
    return command == ID_CURRENCY_CONFIG || ConversionMode::Enables(command);
}

// The dialog saves on OK and has the currencies read again.
void ExchangeRatesMode::OnCommand(UINT command) {
    if (command != ID_CURRENCY_CONFIG) return;
    // The callback runs LoadNations, which selects the first pair again.
    CNationEditDlg dlg([this] { LoadNations(); }, DialogParent());
    dlg.DoModal();
}
