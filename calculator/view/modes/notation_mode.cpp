/*
 * Handles Notation Conversion's keys, base radios and Enter against one multiline entry. Digit
 * keys insert only digits valid in the checked base, and the first digit of each number comes with
 * a "[base]" tag that the caret is put in front of. Operator keys first hop over such a tag.
 * ConvertNotation evaluates the whole entry, appends an answer line and sets the shared fresh
 * flag, so the next key clears the entry; m_numberCaret and m_newNumber track the number being
 * typed.
 */
#include "calculator/view/modes/notation_mode.h"

#include <cstdio>

#include "calculator/engine/base_expr_evaluator.h"
#include "calculator/res/ids.h"
#include "calculator/res/texts.h"
#include "calculator/view/parts/keypad_layout.h"
#include "calculator/view/parts/notation_format.h"

namespace {

constexpr Placement kLayout[] = {
    {IDC_ENTRY, {10, 10, 220, 70}}, {IDC_HEX, {15, 87, 50, 20}},  {IDC_DEC, {70, 87, 50, 20}},
    {IDC_OCT, {125, 87, 50, 20}},   {IDC_BIN, {180, 87, 50, 20}},
};

// The radios' bases, in the order of their ids.
constexpr int kBases[4] = {16, 10, 8, 2};

// Gives "[16]", "[10]", "[8]" or "[2]", or "[0]" when GetBase finds no single radio; the text is
// ASCII, so widening each char gives the UTF-16 string.
std::u16string Suffix(int base) {
    char text[16];
    std::snprintf(text, sizeof text, "[%d]", base);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Base 0 admits no digit, so with no single radio checked, digit keys insert nothing.
bool DigitInBase(int digit, int base) { return digit >= 0 && digit < base; }

}  // namespace

int NotationMode::Page() const { return keypad::kPageNotation; }

std::span<const Placement> NotationMode::Layout() const { return kLayout; }

// The saved base checks its radio; any other leaves the radios as they are.
void NotationMode::Enter() {
    CaretToEnd(Controls().entry);
    for (int checked = 0; checked < 4; ++checked) {
        if (kBases[checked] != Settings().base) continue;
        // All four radios are set, not just the match, so any radio left checked before is
        // cleared.
        for (int i = 0; i < 4; ++i) Controls().radios[i].SetCheck(i == checked ? BST_CHECKED : BST_UNCHECKED);
    }
}

int NotationMode::GetBase() const {
    int base = 0, selected = 0;
    for (int i = 0; i < 4; ++i) {
        if (Controls().radios[i].GetCheck() == BST_CHECKED) {
            base = kBases[i];
            ++selected;
        }
    }
    return selected == 1 ? base : 0;
}

void NotationMode::OnKeyCode(int code) {
    if (keypad::IsNotationOperator(code)) InsertNotationOperator(code);
    else InsertNotationKey(code);
}

void NotationMode::InsertNotationKey(int code) {
    CEdit& entry = Controls().entry;
    int start = 0, end = 0;
    entry.GetSel(start, end);
    // A caret more than four characters from where the last key left it means the typing moved
    // elsewhere, so the next digit starts a new tagged number: last 10, now 3 gives 7 > 4.
    if (start - m_numberCaret > 4 || m_numberCaret - start > 4) m_newNumber = true;
    const int base = GetBase();
    std::u16string text;
    if (code >= 0 && code <= 9) {
        if (DigitInBase(code, base)) text = keypad::CodeText(code);
    } else if (code >= keypad::kCodeHexA && code <= keypad::kCodeHexF) {
        // Hex letters go in lowercase: kCodeHexA gives 'a', kCodeHexA + 5 gives 'f'.
        if (base == 16) text = std::u16string(1, char16_t(u'a' + (code - keypad::kCodeHexA)));
    } else if (code == keypad::kCodeNegate) {
        // "-" goes in whatever the base, and as non-empty text it can also start a tagged number.
        text = u"-";
    }
    // The entry still shows a finished answer, so any key clears it first, even a key that inserts
    // nothing.
    if (State().fresh) {
        entry.SetWindowText(u"");
        State().fresh = false;
    }
    if (!text.empty() && m_newNumber) {
        const std::u16string suffix = Suffix(base);
        entry.ReplaceSel((text + suffix).c_str(), TRUE);
        entry.GetSel(start, end);
        // After inserting "7[8]", end is just past "]"; stepping back by the suffix's length puts
        // the caret after "7", so later digits land before the tag.
        entry.SetSel(end - int(suffix.size()), end - int(suffix.size()));
        m_newNumber = false;
    } else if (!text.empty()) {
        entry.ReplaceSel(text.c_str(), TRUE);
    }
    entry.GetSel(start, end);
    // Kept for the distance check at the next key.
    m_numberCaret = start;
}

void NotationMode::InsertNotationOperator(int code) {
    CEdit& entry = Controls().entry;
    int start = 0, end = 0;
    entry.GetSel(start, end);
    const std::u16string text = WindowText(entry);
    // The three characters after the caret, as far as the text goes: an
    // operator lands behind the suffix of the number just typed.
    const std::u16string next = size_t(start) < text.size() ? text.substr(size_t(start), 3) : std::u16string();
    int skip = 0;
    // "[16" and "[10" begin four-character tags, while "[8]" and "[2]" are three long, so after
    // typing "1f" in hex the operator lands after "1f[16]".
    if (next == u"[16" || next == u"[10") skip = 4;
    else if (next == u"[8]" || next == u"[2]") skip = 3;
    if (skip) entry.SetSel(start + skip, start + skip);
    // An unknown code leaves op empty; the entry is still cleared if fresh, and the next digit
    // still starts a new number.
    const char16_t* op = u"";
    switch (code) {
        case keypad::kCodePlus: op = u"+"; break;
        case keypad::kCodeMinus: op = u"-"; break;
        case keypad::kCodeTimes: op = u"*"; break;
        case keypad::kCodeDivide: op = u"/"; break;
        case keypad::kCodeOpen: op = u"("; break;
        case keypad::kCodeClose: op = u")"; break;
        case keypad::kCodeAnd: op = u"&"; break;
        case keypad::kCodeOr: op = u"|"; break;
        case keypad::kCodeMod: op = u"%"; break;
        case keypad::kCodeFactorial: op = u"!"; break;
    }
    if (State().fresh) {
        entry.SetWindowText(u"");
        State().fresh = false;
    }
    entry.ReplaceSel(op, TRUE);
    // Whatever follows an operator is a new number that needs its own tag.
    m_newNumber = true;
}

void NotationMode::ConvertNotation() {
    CEdit& entry = Controls().entry;
    const int base = GetBase();
    // Nothing is evaluated while the entry still shows the last answer, so a second Enter does
    // nothing.
    if (State().fresh) return;
    const std::u16string text = WindowText(entry);
    CBaseExprEvaluator evaluator;
    double value = 0;
    try {
        value = evaluator.Evaluate(text, base);
    } catch (const CBaseExprEvaluator::Error&) {
        CaretToEnd(entry);
        Status().ShowError(evaluator.GetErrorText());
        return;
    }
    // ANS is kept in decimal whatever base the answer shows, which is why OnAnswerKey inserts it
    // tagged "[10]".
    Settings().lastAnswer = FormatInBase(value, 10);
    const std::u16string answer = FormatInBase(value, base) + Suffix(base);
    // A long answer starts a line of its own.
    const std::u16string gap = answer.size() > 29 ? std::u16string(u"\r\n") : std::u16string(29 - answer.size(), u' ');
    entry.SetWindowText((text + u"\r\n" + numora_texts::Text(IDS_ANSWER_LABEL) + gap + answer + u"\r\n").c_str());
    CaretToEnd(entry);
    entry.SendMessage(EM_SCROLLCARET);
    m_numberCaret = 0;
    // The next key clears the entry, and the caret record and new-number flag restart with it.
    State().fresh = true;
    m_newNumber = true;
}

bool NotationMode::OnControl(UINT id, UINT code) {
    // Radio ids run in a row from IDC_HEX to IDC_BIN; other controls and notifications are left to
    // the caller.
    if (code != BN_CLICKED || id < IDC_HEX || id > IDC_BIN) return false;
    OnBaseRadio(id);
    return true;
}

// A single number typed is converted at once; with an operator in the entry
// the caret only goes to the end.
void NotationMode::OnBaseRadio(UINT id) {
    // id - IDC_HEX indexes kBases, so IDC_DEC gives 10; the ids must keep the order Hex, Dec, Oct,
    // Bin.
    Settings().base = kBases[id - IDC_HEX];
    const std::u16string text = WindowText(Controls().entry);
    // '-' counts as an operator here, so a lone negative number waits for Enter instead of
    // converting at once.
    if (!text.empty() && text.find_first_of(u"+-*/%&|") == std::u16string::npos) ConvertNotation();
    else CaretToEnd(Controls().entry);
}

void NotationMode::OnAnswerKey() {
    for (int i = 0; i < 4; ++i) Controls().radios[i].SetCheck(IDC_HEX + i == IDC_DEC ? BST_CHECKED : BST_UNCHECKED);
    Settings().base = 10;
    Controls().entry.SetWindowText(u"");
    // The entry is cleared here by hand, so fresh is dropped just as a key would drop it.
    State().fresh = false;
    Controls().entry.ReplaceSel((Settings().lastAnswer + u"[10]").c_str(), TRUE);
}

void NotationMode::OnClearKey() {
    CalcMode::OnClearKey();
    m_numberCaret = 0;
    // After a clear, the next digit starts a new tagged number.
    m_newNumber = true;
}
