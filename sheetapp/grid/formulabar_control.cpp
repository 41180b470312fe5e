/*
 * Sends edit-control messages to the bar's editor. Each call does nothing, or returns empty or
 * false, when no editor exists. It also keeps the bookkeeping for pointing: CanPointAtCaret
 * records the current selection as the span a pointed reference will fill, and InsertPointedText
 * keeps rewriting that span. FormulaBarDestroyEditor frees the editor, its buttons and its font
 * together.
 */
#include "sheetapp/grid/formulabar_control.h"

#include <algorithm>

#include "engine/model/locale.h"
#include "platform/user/control_defs.h"

void FormulaBarDestroyEditor(FormulaBar& bar) {
    // The handles are cleared as well as destroyed, so EnableEditButtons then skips them and
    // FormulaBarCreateEditor builds afresh.
    for (FormulaBarButton& b : bar.buttons) {
        if (b.hwnd) DestroyWindow(b.hwnd);
        b.hwnd = nullptr;
    }
    if (bar.edit) DestroyWindow(bar.edit);
    bar.edit = nullptr;
    if (bar.font) DeleteObject(bar.font);
    bar.font = nullptr;
}

bool CanPointAtCaret(FormulaBar& bar) {
    if (!bar.edit) return false;
    std::u16string text = FormulaBarText(bar);
    int s = 0, e = 0;
    FormulaBarGetSelection(bar, &s, &e);
    // The span is recorded before any check, so even a refusal leaves the current selection as the
    // insertion place.
    bar.insertedStart = uint32_t(s);
    bar.insertedLength = uint32_t(e - s);
    // Pointing is allowed only in a formula whose caret follows an operator, an opening
    // parenthesis or the locale's list separator. In "=SUM(" with the caret at 5 it may point; in
    // "=A1" at 3 it may not.
    if (s < 1 || text.empty() || text[0] != u'=' || size_t(s) > text.size()) return false;
    const char16_t before = text[size_t(s) - 1];
    return std::u16string_view(u"+-*/<>=&(").find(before) != std::u16string_view::npos ||
           before == TheLocale().listSeparator;
}

void InsertPointedText(FormulaBar& bar, const std::u16string& text) {
    FormulaBarSelect(bar, int(bar.insertedStart), int(bar.insertedStart + bar.insertedLength));
    FormulaBarReplaceSelection(bar, text);
    // The span now covers the new reference, so the next pointer move replaces it.
    bar.insertedLength = uint32_t(text.size());
}

void FormulaBarSetText(FormulaBar& bar, const std::u16string& text) {
    if (bar.edit) SetWindowTextW(bar.edit, text.c_str());
}

std::u16string FormulaBarText(const FormulaBar& bar) {
    if (!bar.edit) return {};
    const int length = std::max(GetWindowTextLengthW(bar.edit), 0);
    // The buffer has room for the terminator, and the string is then cut to the count
    // GetWindowTextW actually copied.
    std::u16string text(size_t(length) + 1, u'\0');
    text.resize(size_t(std::max(GetWindowTextW(bar.edit, text.data(), length + 1), 0)));
    // A formula is taken whole: the cell keeps its program, not its text,
    // and one the engine showed must come back as it was.
    if (text.size() > size_t(kEditTextMax) && text[0] != u'=') text.resize(size_t(kEditTextMax));
    return text;
}

void FormulaBarReplaceSelection(FormulaBar& bar, const std::u16string& text) {
    if (bar.edit) SendMessageW(bar.edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void FormulaBarSelect(FormulaBar& bar, int start, int end) {
    if (!bar.edit) return;
    SendMessageW(bar.edit, EM_SETSEL, WPARAM(start), LPARAM(end));
    SendMessageW(bar.edit, EM_SCROLLCARET, 0, 0);
}

void FormulaBarGetSelection(const FormulaBar& bar, int* start, int* end) {
    DWORD s = 0, e = 0;
    if (bar.edit) SendMessageW(bar.edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    *start = int(s);
    *end = int(e);
}

void FormulaBarFocus(FormulaBar& bar) {
    if (bar.edit) SetFocus(bar.edit);
}

void FormulaBarCut(FormulaBar& bar) {
    if (bar.edit) SendMessageW(bar.edit, WM_CUT, 0, 0);
}

void FormulaBarCopy(FormulaBar& bar) {
    if (bar.edit) SendMessageW(bar.edit, WM_COPY, 0, 0);
}

void FormulaBarPaste(FormulaBar& bar) {
    if (bar.edit) SendMessageW(bar.edit, WM_PASTE, 0, 0);
}

void FormulaBarClear(FormulaBar& bar) {
    if (bar.edit) SendMessageW(bar.edit, WM_CLEAR, 0, 0);
}

bool FormulaBarCanUndo(const FormulaBar& bar) { return bar.edit && SendMessageW(bar.edit, EM_CANUNDO, 0, 0) != 0; }

void FormulaBarUndo(FormulaBar& bar) {
    if (bar.edit) SendMessageW(bar.edit, EM_UNDO, 0, 0);
}
