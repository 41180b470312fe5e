/*
 * Shared control helpers for the Format Cells pages: three-state check boxes mapped to and from
 * -1/0/1 fields, and combo items that carry a data value.
 */
#include "sheetapp/dialogs/formatcells_run.h"

#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"

void SetTriStateBox(HWND page, int control, int32_t value) {
    HWND box = GetDlgItem(page, control);
    if (value != -1) SendMessageW(box, BM_SETSTYLE, BS_AUTOCHECKBOX, FALSE);
    SendMessageW(box, BM_SETCHECK, TriStateToCheck(value), 0);
}

int32_t ReadTriStateBox(HWND page, int control) { return CheckToTriState(IsDlgButtonChecked(page, control)); }

void AddComboItem(HWND combo, const std::u16string& text, LPARAM data) {
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // A negative CB_ADDSTRING result means no item was added, so no data is set.
    if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, WPARAM(at), data);
}
