// Small text rules the field grid shares with the programs: cutting a cell's
// text to a width, and joining the parts of a composed field.
#pragma once
#include <initializer_list>

#include "platform/classlib/cstring.h"
#include "platform/gdi/gdi.h"

// Parts joined with one blank after every non-empty part but the last:
// "A", "", "" gives "A "; "", "B" gives "B".
CString JoinParts(std::initializer_list<CString> parts);

// The text whole while its extent fits `width`; else cut from the end
// (down to one character) until the rest and "..." fit, with "..."
// appended. (A cut that let the text run 55 pixels past its width clipped
// it mid-letter at the cell's edge, or ran it under a row's icon.)
CString CutTextToWidth(HDC dc, const CString& text, int width);
