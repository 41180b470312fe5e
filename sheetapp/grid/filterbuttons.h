// The autofilter's buttons in the header row of the filter range: painted
// with the cells and hit by the pen, which opens the column's Filter dialog.
#pragma once
#include "platform/user/user.h"

struct View;

// The header row's buttons of the columns first..last painted in `row`, the
// rectangle of the filter's header row in a pane whose left edge is the left
// edge of column first. A column whose criteria hide rows has a blue arrow.
void DrawFilterButtons(View& view, HDC dc, int first, int last, const RECT& row);
// The filter column whose button holds the client point, else -1.
int FilterButtonHitTest(const View& view, POINT point);
