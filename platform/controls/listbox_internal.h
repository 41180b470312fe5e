// What a combo box and the list box it holds say to each other beyond the
// public messages.
#pragma once
#include "platform/user/user.h"

namespace controls {

// The creation parameter of a combo box's list: it reports its LBN_
// notifications to `combo`, and owner drawing goes to the combo's parent in
// the combo's name (ODT_COMBOBOX, the combo's id). A dropped-down list holds
// the capture: a tap outside it, or the capture taken away, closes it
// without a choice; lifting the pen on an item closes it with that choice.
struct ComboList {
    DWORD magic;  // kComboListMagic: no other creation parameter is taken for one
    HWND combo;
    bool dropDown;
};
constexpr DWORD kComboListMagic = 0x43424C53u;

// Sent by a dropped-down list to its combo: close; wParam TRUE when an item
// was chosen (CBN_SELENDOK), FALSE when dismissed (CBN_SELENDCANCEL).
constexpr UINT kMsgListClose = WM_USER + 0x1B10;

// The most items a list box (and so a combo box) holds; one more is refused
// with LB_ERRSPACE. Item indexes then fit the 16-bit halves that
// LB_ITEMFROMPOINT and WM_VKEYTOITEM carry them in.
constexpr int kMaxListItems = 32767;

}  // namespace controls
