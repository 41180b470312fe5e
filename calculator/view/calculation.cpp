// Enter in Calculator and Engineering: the entry evaluated, the answer written
// under it and numbered in the history; the Figures and Input commands.
#include "calculator/engine/expr_evaluator.h"
#include "calculator/res/ids.h"
#include "calculator/view/answer_format.h"
#include "calculator/view/calc_view.h"

namespace {

// From the 20th answer on, each new answer removes the oldest pair.
constexpr int kHistoryPairs = 20;

}  // namespace

// Enter on a fresh entry, one already answered or just cleared, does nothing, so pressing Enter
// twice gives one answer and one history pair.
void CCalcView::EnterCalculation() {
    if (m_fresh) return;
    const std::u16string text = WindowText(m_entry);
    // An empty entry gives no answer; it only marks the entry fresh, so the next key starts a new
    // expression.
    if (text.empty()) {
        m_fresh = true;
        return;
    }
    CExprEvaluator evaluator;
    double value = 0;
    try {
        value = evaluator.Evaluate(text, m_settings.angle);
    } catch (const CExprEvaluator::Error&) {
        CaretToEnd(m_entry);
        m_entry.SendMessage(EM_SCROLLCARET);
        ShowStatusError(evaluator.GetErrorText());
        return;
    }
    m_history.AddString(HistoryExpressionLine(m_historyCounter, text).c_str());
    const std::u16string answer = FormatByFigures(value, m_settings.figures);
    m_settings.lastAnswer = answer;
    // The answer line is built before the counter is incremented, so the expression line and the
    // answer line carry the same number.
    const std::u16string answerLine = HistoryAnswerLine(m_historyCounter, value, m_settings.figures);
    ++m_historyCounter;
    m_entry.SetWindowText(EntryWithAnswer(text, answer).c_str());
    m_history.AddString(answerLine.c_str());
    CaretToEnd(m_entry);
    m_entry.SendMessage(EM_SCROLLCARET);
    // Each Enter adds two lines. Once the counter passes kHistoryPairs, for example at 21, the two
    // oldest lines at index 0 are removed.
    if (m_historyCounter > kHistoryPairs) {
        m_history.DeleteString(0);
        m_history.DeleteString(0);
    }
    HideStatusLine();
    m_fresh = true;
}

void CCalcView::OnHistorySelChange() {
    if (m_history.GetCount() <= 0) return;
    const int selected = m_history.GetCurSel();
    if (selected < 0) return;
    CString line;
    m_history.GetLBText(selected, line);
    // Only the value part of the picked line is inserted at the caret. A fresh entry is emptied
    // first, so the picked value begins a new expression.
    const std::u16string value = HistoryLineValue(std::u16string(line.GetString(), size_t(line.GetLength())));
    if (m_fresh) {
        m_entry.SetWindowText(u"");
        m_fresh = false;
    }
    m_entry.ReplaceSel(value.c_str(), TRUE);
    CaretToEnd(m_entry);
}

// Opening the list preselects its newest line. On an empty list this passes -1, which leaves
// nothing selected.
void CCalcView::OnHistoryDropDown() { m_history.SetCurSel(m_history.GetCount() - 1); }

// The figure count is odd and follows the item's place after ID_FIGURES_1. For example,
// ID_FIGURES_1 + 2 gives 1 + 2 * 2 = 5.
void CCalcView::OnFiguresCommand(UINT id) { m_settings.figures = 1 + 2 * int(id - ID_FIGURES_1); }

void CCalcView::OnUpdateFiguresCommand(CCmdUI* ui) {
    const int figures = 1 + 2 * int(ui->m_nID - ID_FIGURES_1);
    // One figure cannot be chosen in Programming mode.
    ui->Enable(!(figures == 1 && m_settings.mode == kModeProgramming));
    ui->SetCheck(figures == m_settings.figures);
}

// The angle unit is stored as the command id itself, so the update handler checks the item whose
// id equals it.
void CCalcView::OnInputCommand(UINT id) { m_settings.angle = int(id); }

void CCalcView::OnUpdateInputCommand(CCmdUI* ui) { ui->SetCheck(int(ui->m_nID) == m_settings.angle); }
