// The program's flat icon buttons (header and quick-entry bars, the card):
// button-face colour, window colour while hovered.
#pragma once
#include "pim/widgets/icon_button.h"

namespace agendo {

inline void MakeFlat(CIconButton& button, UINT hotIcon, UINT normalIcon, bool showText) {
    button.SetIcons(hotIcon, normalIcon);
    button.SetFlat(TRUE);
    button.ShowText(showText);
    button.SetFaceColor(GetSysColor(COLOR_BTNFACE), 0);
    button.SetHoverFaceColor(GetSysColor(COLOR_WINDOW), 0);
}

}  // namespace agendo
