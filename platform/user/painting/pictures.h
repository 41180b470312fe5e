// The small pictures the window manager and the controls both draw.
#pragma once
#include "platform/gdi/gdi.h"

namespace user {

// A caption button's face in r, inverted while pressed: HTCLOSE a cross,
// HTOKBUTTON "ok", HTHELP "?" (in the font selected into dc). The caption
// bar draws its buttons with it and a command bar its adornments, so the two
// look alike.
void PaintCaptionButton(HDC dc, const RECT& r, int hit, bool pressed);

// A solid triangle of one colour, outline included: the arrows of scroll
// bars, menus, up-down controls and drop-down buttons.
void FillTriangle(HDC dc, const POINT (&corners)[3], COLORREF colour);

}  // namespace user
