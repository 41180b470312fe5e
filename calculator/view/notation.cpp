// Notation mode: whole numbers tagged with their base ("1f[16]"), combined
// with operators, evaluated by the base-n evaluator and answered in the base
// of the selected radio button.
#include "calculator/engine/base_expr_evaluator.h"
#include "calculator/res/ids.h"
#include "calculator/view/calc_view.h"
#include "calculator/view/keypad_layout.h"
#include "calculator/view/notation_format.h"

namespace {

// Gives "[16]", "[10]", "[8]" or "[2]", or "[0]" from GetBase's no-selection result; each ASCII
// char widens to one UTF-16 unit.
std::u16string Suffix(int base) {
    char text[16];
    std::snprintf(text, sizeof text, "[%d]", base);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// A base of 0 admits no digit.
bool DigitInBase(int digit, int base) { return digit >= 0 && digit < base; }

}  // namespace

int CCalcView::GetBase() const {
    // m_radios[0..3] stand for 16, 10, 8 and 2; none checked, or more than one, gives 0.
    constexpr int kBases[4] = {16, 10, 8, 2};
    int base = 0, selected = 0;
    for (int i = 0; i < 4; ++i) {
        if (m_radios[i].GetCheck() == BST_CHECKED) {
            base = kBases[i];
            ++selected;
        }
    }
    return selected == 1 ? base : 0;
}

void CCalcView::InsertNotationKey(int code) {
    int start = 0, end = 0;
    m_entry.GetSel(start, end);
    // A caret more than four characters from where the last key left it starts a new tagged
    // number: last 12, now 20 gives 8 > 4.
    if (start - m_notationCaret > 4 || m_notationCaret - start > 4) m_notationNewNumber = true;
    const int base = GetBase();
    std::u16string text;
    if (code >= 0 && code <= 9) {
        if (DigitInBase(code, base)) text = keypad::CodeText(code);
    } else if (code >= keypad::kCodeHexA && code <= keypad::kCodeHexF) {
        if (base == 16) text = std::u16string(1, char16_t(u'a' + (code - keypad::kCodeHexA)));
    } else if (code == keypad::kCodeNegate) {
        text = u"-";
    }
    // An answer on show is wiped by any key, even one that inserts no text.
    if (m_fresh) {
        m_entry.SetWindowText(u"");
        m_fresh = false;
    }
    if (!text.empty() && m_notationNewNumber) {
        const std::u16string suffix = Suffix(base);
        m_entry.ReplaceSel((text + suffix).c_str(), TRUE);
        m_entry.GetSel(start, end);
        // The caret steps back over the tag, so after inserting "1[2]" it sits before "[" and
        // further digits join the number.
        m_entry.SetSel(end - int(suffix.size()), end - int(suffix.size()));
        m_notationNewNumber = false;
    } else if (!text.empty()) {
        m_entry.ReplaceSel(text.c_str(), TRUE);
    }
    m_entry.GetSel(start, end);
    // Kept for the distance check at the next key.
    m_notationCaret = start;
}

void CCalcView::InsertNotationOperator(int code) {
    int start = 0, end = 0;
    m_entry.GetSel(start, end);
    const std::u16string entry = WindowText(m_entry);
    // The three characters after the caret, as far as the text goes.
    const std::u16string next = size_t(start) < entry.size() ? entry.substr(size_t(start), 3) : std::u16string();
    int skip = 0;
    // A tag right after the caret is skipped, four characters for "[16" or "[10" and three for
    // "[8]" or "[2]", so the operator follows the tag.
    if (next == u"[16" || next == u"[10") skip = 4;
    else if (next == u"[8]" || next == u"[2]") skip = 3;
    if (skip) m_entry.SetSel(start + skip, start + skip);
    const char16_t* text = u"";
    switch (code) {
        case keypad::kCodePlus: text = u"+"; break;
        case keypad::kCodeMinus: text = u"-"; break;
        case keypad::kCodeTimes: text = u"*"; break;
        case keypad::kCodeDivide: text = u"/"; break;
        case keypad::kCodeOpen: text = u"("; break;
        case keypad::kCodeClose: text = u")"; break;
        case keypad::kCodeAnd: text = u"&"; break;
        case keypad::kCodeOr: text = u"|"; break;
        case keypad::kCodeMod: text = u"%"; break;
        case keypad::kCodeFactorial: text = u"!"; break;
    }
    if (m_fresh) {
        m_entry.SetWindowText(u"");
        m_fresh = false;
    }
    m_entry.ReplaceSel(text, TRUE);
    m_notationNewNumber = true;
}

void CCalcView::ConvertNotation() {
    const int base = GetBase();
    // Returns early when the entry already shows an answer, so a repeated Enter does nothing.
    if (m_fresh) return;
    const std::u16string entry = WindowText(m_entry);
    CBaseExprEvaluator evaluator;
    double value = 0;
    try {
        value = evaluator.Evaluate(entry, base);
    } catch (const CBaseExprEvaluator::Error&) {
        CaretToEnd(m_entry);
        ShowStatusError(evaluator.GetErrorText());
        return;
    }
    // ANS is kept in decimal, and InsertNotationAnswer inserts it tagged "[10]".
    m_settings.lastAnswer = FormatInBase(value, 10);
    const std::u16string answer = FormatInBase(value, base) + Suffix(base);
    // A long answer starts a line of its own.
    const std::u16string gap = answer.size() > 29 ? std::u16string(u"\r\n") : std::u16string(29 - answer.size(), u' ');
    m_entry.SetWindowText((entry + u"\r\nAnswer:" + gap + answer + u"\r\n").c_str());
    CaretToEnd(m_entry);
    m_entry.SendMessage(EM_SCROLLCARET);
    m_notationCaret = 0;
    // The next key clears the entry, and the caret record and new-number flag restart.
    m_fresh = true;
    m_notationNewNumber = true;
}

void CCalcView::OnBaseRadio(UINT id) {
    constexpr int kBases[4] = {16, 10, 8, 2};
    // id - IDC_HEX indexes the bases, so the radio ids must run Hex, Dec, Oct, Bin.
    m_settings.base = kBases[id - IDC_HEX];
    const std::u16string entry = WindowText(m_entry);
    // Only an entry with no operator converts at once; '-' counts, so a negative number waits for
    // Enter.
    if (!entry.empty() && entry.find_first_of(u"+-*/%&|") == std::u16string::npos) {
        ConvertNotation();
    } else {
        CaretToEnd(m_entry);
    }
}

void CCalcView::InsertNotationAnswer() {
    // Only the Dec radio ends up checked, found by its id's offset from IDC_HEX.
    for (int i = 0; i < 4; ++i) m_radios[i].SetCheck(IDC_HEX + i == IDC_DEC ? BST_CHECKED : BST_UNCHECKED);
    m_settings.base = 10;
    m_entry.SetWindowText(u"");
    // The entry is cleared by hand, so fresh is dropped just as after a key.
    m_fresh = false;
    m_entry.ReplaceSel((m_settings.lastAnswer + u"[10]").c_str(), TRUE);
}
