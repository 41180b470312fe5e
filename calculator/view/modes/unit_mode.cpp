/*
 * Drives Unit Conversion: the category combo picks a set of units, the from and to combos pick a
 * pair, and the value edit's expression is converted into the result. Entering fills the
 * categories and loads the first; a category change reloads the unit combos and factors; a unit
 * choice or Enter converts. Temperature uses its built-in scales and ConvertTemperature, while
 * every other category evaluates a text built from the two chosen factors. A successful conversion
 * stores ANS, hides the status line and sets fresh.
 */
#include "calculator/view/modes/unit_mode.h"

#include "calculator/data/conversion.h"
#include "calculator/data/data_files.h"
#include "calculator/dialogs/unit_edit_dlg.h"
#include "calculator/engine/expr_evaluator.h"
#include "calculator/res/ids.h"
#include "calculator/res/texts.h"
#include "calculator/view/parts/answer_format.h"
#include "calculator/view/parts/keypad_layout.h"

namespace {

constexpr Placement kLayout[] = {
    {IDC_CATEGORY, {10, 20, 220, 100}}, {IDC_FROM, {10, 50, 100, 100}},   {IDC_TO, {130, 50, 100, 100}},
    {IDC_VALUE, {10, 80, 100, 20}},     {IDC_RESULT, {130, 80, 100, 20}},
};

}  // namespace

int UnitConversionMode::Page() const { return keypad::kPageUnits; }

std::span<const Placement> UnitConversionMode::Layout() const { return kLayout; }

void UnitConversionMode::Enter() {
    CComboBox& categories = Controls().category;
    ClearFactors();
    categories.ResetContent();
    for (int i = 0; i < kUnitCategories; ++i)
        categories.AddString(numora_texts::Text(UINT(IDS_UNIT_CATEGORY_FIRST + i)).c_str());
    LoadUnitCategory(0);
    SelectFactorPair();
    // The combo's selection is set to match category 0, which was loaded just above.
    categories.SetCurSel(0);
    CaretToEnd(Controls().value);
}

void UnitConversionMode::PaintLabels(CDC& dc) {
    RECT arrow = Place(RECT{107, 44, 137, 70});
    dc.DrawText(u"-->", -1, &arrow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void UnitConversionMode::LoadUnitCategory(int category) {
    ClearFactors();
    // The data file is read even for Temperature, so a missing file leaves that category empty
    // too.
    const std::optional<std::u16string> text = data_files::ReadDataFile(data_files::kUnitDataFile);
    if (!text) {
        Status().ShowError(u"Can't Open File");
        return;
    }
    // Temperature is tested before the range check, and its scales fill both combos with no
    // factors at all.
    if (category == kTemperatureCategory) {
        for (int i = 0; i < kTemperatureScales; ++i) {
            const std::u16string scale = numora_texts::Text(UINT(IDS_TEMPERATURE_FIRST + i));
            Controls().from.AddString(scale.c_str());
            Controls().to.AddString(scale.c_str());
        }
        return;
    }
    // A GetCurSel of -1, meaning nothing is selected, ends here with the combos left cleared.
    if (category < 0 || category >= kUnitCategories) return;
    FillFactors(*text, kUnitCategoryNames[category]);
}

void UnitConversionMode::ReloadCategory() {
    LoadUnitCategory(Controls().category.GetCurSel());
    SelectFactorPair();
    CaretToEnd(Controls().value);
}

bool UnitConversionMode::OnControl(UINT id, UINT code) {
    if (code != CBN_SELCHANGE) return false;
    if (id == IDC_CATEGORY) {
        ReloadCategory();
        return true;
    }
    if (id == IDC_FROM || id == IDC_TO) {
        ConvertUnits();
        CaretToEnd(Controls().value);
        return true;
    }
    return false;
}

void UnitConversionMode::ConvertUnits() {
    CEdit& value = Controls().value;
    const int category = Controls().category.GetCurSel();
    const int from = Controls().from.GetCurSel(), to = Controls().to.GetCurSel();
    const std::u16string input = WindowText(value);
    // An empty value converts nothing but still marks the entry fresh.
    if (input.empty()) {
        State().fresh = true;
        return;
    }
    CExprEvaluator evaluator;
    double result = 0;
    try {
        if (category == kTemperatureCategory) {
            // With no scale chosen in either combo, nothing converts and no error is shown.
            if (from < 0 || to < 0) {
                CaretToEnd(value);
                return;
            }
            result = ConvertTemperature(evaluator.Evaluate(input, Angle()), from, to);
        } else {
            std::u16string fromFactor, toFactor;
            if (!ChosenFactors(&fromFactor, &toFactor)) {
                CaretToEnd(value);  // no pair chosen: nothing to convert with
                return;
            }
            result = evaluator.Evaluate(UnitConversionText(input, toFactor, fromFactor), Angle());
        }
    } catch (const CExprEvaluator::Error&) {
        CaretToEnd(value);
        // Errors show at the conversion status position, not at the default line.
        Status().ShowError(evaluator.GetErrorText(), StatusLine::kConversionErrorY);
        return;
    }
    ShowResult(result, false);
    CaretToEnd(value);
    // ANS is formatted with the figures setting, so it may carry fewer decimals than result.
    Settings().lastAnswer = FormatByFigures(result, Settings().figures);
    Status().Hide();
    State().fresh = true;
}

bool UnitConversionMode::Enables(UINT command) const {
    // ID_UNIT_CONFIG is added on top of the commands ConversionMode enables.
    return command == ID_UNIT_CONFIG || ConversionMode::Enables(command);
}

// The dialog has saved what it applied; the category is read again.
void UnitConversionMode::OnCommand(UINT command) {
    if (command != ID_UNIT_CONFIG) return;
    CUnitEditDlg dlg(DialogParent());
    dlg.DoModal();
    ReloadCategory();
}
