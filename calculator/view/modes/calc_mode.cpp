/*
 * Gives every mode its default behaviour: helpers that read an edit's text, put its caret at the
 * end and map a focus index to an edit, and the handling of code keys, the answer key and the
 * clear key. Each handler reads the focus index and the fresh flag from the shared CalcState and
 * acts on whichever edit that index names. By default the per-mode menu items are disabled.
 */
#include "calculator/view/modes/calc_mode.h"

#include "calculator/res/ids.h"
#include "calculator/res/texts.h"
#include "calculator/view/parts/keypad_layout.h"

namespace {

// Menu items that belong to one mode each and are off in the others.
bool IsModeItem(UINT command) {
    // Two ranges of command ids; a mode enables its own items by overriding Enables.
    return (command >= ID_SUB_SAVE && command <= ID_SUB_MAKE) ||
           (command >= ID_CURRENCY_CONFIG && command <= ID_CONSTANTS);
}

}  // namespace

std::u16string WindowText(const CWnd& window) {
    CString text;
    window.GetWindowText(text);
    return std::u16string(text.GetString(), size_t(text.GetLength()));
}

void CaretToEnd(CEdit& edit) {
    const int length = edit.GetWindowTextLength();
    edit.SetSel(length, length);
}

CEdit* EditOfFocus(const CalcControls& controls, int focusIndex, bool includeLimits) {
    switch (focusIndex) {
        case kFocusResult: return &controls.result;
        case kFocusEntry: return &controls.entry;
        case kFocusValue: return &controls.value;
        case kFocusAmount: return &controls.amount;
    }
    // Focus indexes 3 to 6 map to limits[0] to limits[3], so index 5 gives limits[2]; any other
    // unnamed index gives null.
    if (includeLimits && focusIndex >= kFocusFirstLimit && focusIndex <= kFocusLastLimit)
        return &controls.limits[focusIndex - kFocusFirstLimit];
    return nullptr;
}

CEdit* CalcMode::FocusedEdit(bool includeLimits) const {
    return EditOfFocus(Controls(), State().focusIndex, includeLimits);
}

bool CalcMode::Enables(UINT command) const { return !IsModeItem(command); }

// The key's text replaces the focused edit's selection. A fresh entry, value
// or amount starts anew, or continues from the last answer for an operator;
// a bracket key wraps what was selected.
void CalcMode::OnKeyCode(int code) {
    const char16_t* text = keypad::CodeText(code);
    if (const char16_t* hint = keypad::CodeHint(code)) Status().ShowMessage(numora_texts::Hint(hint));
    const int focus = State().focusIndex;
    // The read-only result (index -1) never takes key text, though the hint is still shown.
    if (focus < 0) return;
    CEdit* edit = FocusedEdit(true);
    if (!edit) return;
    // Limit edits take the text at the selection without the fresh handling.
    if (focus >= kFocusFirstLimit) {
        edit->ReplaceSel(text, TRUE);
        return;
    }
    if (State().fresh) {
        if (keypad::IsContinuingCode(code, focus == kFocusEntry)) {
            edit->SetWindowText(Settings().lastAnswer.c_str());
            CaretToEnd(*edit);
        } else {
            edit->SetWindowText(u"");
        }
        State().fresh = false;
    }
    int start = 0, end = 0;
    edit->GetSel(start, end);
    const bool hadSelection = end > start;
    // The selection goes to the clipboard so a bracket key can paste it back between its brackets.
    if (hadSelection) edit->Copy();
    edit->ReplaceSel(text, TRUE);
    if (keypad::IsBracketCode(code)) {
        edit->GetSel(start, end);
        // The caret moves before the last inserted character: with the insertion ending at 10 it
        // goes to 9, the paste lands there, and after three pasted characters it moves from 12 to
        // 13, past the closing character.
        edit->SetSel(end - 1, end - 1);
        if (hadSelection) {
            edit->Paste();
            edit->GetSel(start, end);
            edit->SetSel(end + 1, end + 1);
        }
    }
    edit->SendMessage(EM_SCROLLCARET);
}

void CalcMode::OnAnswerKey() {
    const int focus = State().focusIndex;
    CEdit* edit = FocusedEdit(true);
    if (!edit || focus < 0) return;
    // Only the entry, value and amount restart when fresh; limit edits always add to their text.
    if (focus <= kFocusAmount && State().fresh) {
        edit->SetWindowText(u"");
        State().fresh = false;
    }
    edit->ReplaceSel(Settings().lastAnswer.c_str(), TRUE);
}

void CalcMode::OnClearKey() {
    const int focus = State().focusIndex;
    if (CEdit* edit = FocusedEdit(true); edit && focus >= 0) {
        edit->SetWindowText(u"");
        if (focus == kFocusValue || focus == kFocusAmount) Controls().result.SetWindowText(u"");
    }
    // Fresh is set even when no edit is focused, so the next key starts anew.
    State().fresh = true;
}
