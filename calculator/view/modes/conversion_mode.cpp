/*
 * Helpers for the two conversion modes. The from and to combos and m_factors are filled together
 * from one data-file section, so a combo index is also a factor index, and ChosenFactors reads the
 * factors back through the current selections. ShowResult writes a number into the result box in
 * the first form that fits.
 */
#include "calculator/view/modes/conversion_mode.h"

#include "calculator/data/conversion.h"
#include "calculator/data/data_files.h"
#include "calculator/view/parts/answer_format.h"

void ConversionMode::ClearFactors() {
    m_factors.clear();
    Controls().from.ResetContent();
    Controls().to.ResetContent();
}

bool ConversionMode::FillFactors(const std::u16string& text, const std::u16string& section) {
    const std::optional<std::u16string> body = data_files::ExtractSection(text, section);
    if (!body) {
        Status().ShowError(u"File format does not fix to law");
        return false;
    }
    for (const data_files::Item& item : data_files::SplitItems(*body)) {
        Controls().from.AddString(item.name.c_str());
        Controls().to.AddString(item.name.c_str());
        m_factors.push_back(item.value);
    }
    return true;
}

void ConversionMode::SelectFactorPair() {
    // With a single item, from is set to it and to stays unselected, so ChosenFactors then fails.
    Controls().from.SetCurSel(Controls().from.GetCount() > 0 ? 0 : -1);
    Controls().to.SetCurSel(Controls().to.GetCount() > 1 ? 1 : -1);
}

bool ConversionMode::ChosenFactors(std::u16string* from, std::u16string* to) const {
    const int f = Controls().from.GetCurSel(), t = Controls().to.GetCurSel();
    if (f < 0 || t < 0 || size_t(f) >= m_factors.size() || size_t(t) >= m_factors.size()) return false;
    *from = m_factors[size_t(f)];
    *to = m_factors[size_t(t)];
    return true;
}

void ConversionMode::ShowResult(double value, bool grouped) {
    CEdit& box = Controls().result;
    RECT room{};
    box.SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
    CClientDC dc(&box);
    // An edit without a font of its own draws with the default GUI font.
    HGDIOBJ font = reinterpret_cast<HFONT>(box.SendMessage(WM_GETFONT));
    HGDIOBJ oldFont = ::SelectObject(dc, font ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    std::u16string shown;
    for (const std::u16string& form : NarrowerForms(value, Settings().figures)) {
        shown = grouped ? GroupDigits(form) : form;
        // Forms are tried in order, and the first whose width fits the edit's formatting rectangle
        // is kept; if none fits, the last one tried is shown.
        if (dc.GetTextExtent(shown.c_str(), int(shown.size())).cx <= room.right - room.left) break;
    }
    ::SelectObject(dc, oldFont);
    box.SetWindowText(shown.c_str());
}
