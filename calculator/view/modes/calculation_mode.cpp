/*
 * Enter in Calculator evaluates the entry, appends a numbered expression line and answer line to
 * the history combo, records the last answer and writes the answer into the entry. The fresh flag
 * then makes the next key start over. Picking a history line copies its value into the entry.
 * Engineering reuses all of this and adds CH paging through three keypad pages, plus a constant
 * dialog opened from the Constants item.
 */
#include "calculator/view/modes/calculation_mode.h"

#include "calculator/dialogs/constant_edit_dlg.h"
#include "calculator/engine/expr_evaluator.h"
#include "calculator/res/ids.h"
#include "calculator/view/parts/answer_format.h"
#include "calculator/view/parts/keypad_layout.h"

namespace {

// From the 20th answer on, each new answer removes the oldest pair.
constexpr int kHistoryPairs = 20;

constexpr Placement kLayout[] = {{IDC_ENTRY, {10, 10, 220, 77}}, {IDC_HISTORY, {10, 89, 220, 91}}};

}  // namespace

int CalculatorMode::Page() const { return keypad::kPageCalculator; }

std::span<const Placement> CalculatorMode::Layout() const { return kLayout; }

void CalculatorMode::OnEnter() {
    CEdit& entry = Controls().entry;
    CComboBox& history = Controls().history;
    // A fresh entry (just answered, cleared or started) is not evaluated again.
    if (State().fresh) return;
    const std::u16string text = WindowText(entry);
    if (text.empty()) {
        State().fresh = true;
        return;
    }
    CExprEvaluator evaluator;
    double value = 0;
    try {
        value = evaluator.Evaluate(text, Angle());
    } catch (const CExprEvaluator::Error&) {
        CaretToEnd(entry);
        entry.SendMessage(EM_SCROLLCARET);
        Status().ShowError(evaluator.GetErrorText());
        return;
    }
    int& counter = State().historyCounter;
    history.AddString(HistoryExpressionLine(counter, text).c_str());
    const std::u16string answer = FormatByFigures(value, Settings().figures);
    Settings().lastAnswer = answer;
    const std::u16string answerLine = HistoryAnswerLine(counter, value, Settings().figures);
    // Both lines carry the same number; the counter moves on only after the answer line is built.
    ++counter;
    entry.SetWindowText(EntryWithAnswer(text, answer).c_str());
    history.AddString(answerLine.c_str());
    CaretToEnd(entry);
    entry.SendMessage(EM_SCROLLCARET);
    // The counter starts at 1, so after the 20th answer it is 21. From then on, each answer
    // removes the two oldest lines, one expression and its answer.
    if (counter > kHistoryPairs) {
        history.DeleteString(0);
        history.DeleteString(0);
    }
    Status().Hide();
    State().fresh = true;
}

bool CalculatorMode::OnControl(UINT id, UINT code) {
    if (id != IDC_HISTORY) return false;
    if (code == CBN_SELCHANGE) {
        OnHistorySelChange();
        return true;
    }
    if (code == CBN_DROPDOWN) {
        // The list opens at the newest answer.
        Controls().history.SetCurSel(Controls().history.GetCount() - 1);
        return true;
    }
    return false;
}

// The chosen line's value (after its ':' and blank) goes in at the caret.
void CalculatorMode::OnHistorySelChange() {
    CComboBox& history = Controls().history;
    CEdit& entry = Controls().entry;
    if (history.GetCount() <= 0) return;
    const int selected = history.GetCurSel();
    if (selected < 0) return;
    CString line;
    history.GetLBText(selected, line);
    const std::u16string value = HistoryLineValue(std::u16string(line.GetString(), size_t(line.GetLength())));
    // A fresh entry is emptied first, so the picked value starts a new expression.
    if (State().fresh) {
        entry.SetWindowText(u"");
        State().fresh = false;
    }
    entry.ReplaceSel(value.c_str(), TRUE);
    CaretToEnd(entry);
}

// The CH page (0 to 2) is added to the first engineering page, so after two presses the third page
// shows.
int EngineeringMode::Page() const { return keypad::kPageEngineering + m_pages.page; }

void EngineeringMode::Enter() { CaretToEnd(Controls().entry); }

bool EngineeringMode::OnChKey() {
    m_pages.Cycle();
    return true;
}

bool EngineeringMode::Enables(UINT command) const {
    return command == ID_CONSTANTS || CalculatorMode::Enables(command);
}

void EngineeringMode::OnCommand(UINT command) {
    if (command != ID_CONSTANTS) return;
    // The dialog is modal, so this mode object is still alive whenever the callback runs.
    CConstantEditDlg dlg([this](const std::u16string& text) { InsertConstant(text); }, DialogParent());
    dlg.DoModal();
}

void EngineeringMode::InsertConstant(const std::u16string& text) {
    CEdit& entry = Controls().entry;
    // Unlike a typed operator, a constant put into a fresh entry never continues from the last
    // answer.
    if (State().fresh) {
        entry.SetWindowText(u"");
        CaretToEnd(entry);
    }
    State().fresh = false;
    entry.ReplaceSel(text.c_str(), TRUE);
    entry.SetFocus();
}
