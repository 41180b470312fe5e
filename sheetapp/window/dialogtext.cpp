/*
 * Sets dialog captions and reads item texts into strings.
 */
#include "sheetapp/window/dialogtext.h"

#include "platform/user/dialog.h"

void SetDialogTitle(HWND dialog, int, const WCHAR* text) {
    if (text && *text) SetWindowTextW(dialog, text);
}

std::u16string DialogItemText(HWND dialog, int id, int max) {
    if (max <= 0) return {};
    // One extra slot holds the terminator, and the string is cut to the count GetDlgItemTextW
    // returns.
    std::u16string text(size_t(max) + 1, u'\0');
    const int n = GetDlgItemTextW(dialog, id, text.data(), max + 1);
    text.resize(size_t(n < 0 ? 0 : n));
    return text;
}
