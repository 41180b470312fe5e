// Small text rules the field grid shares with the programs: cutting a cell's
// text to a width, and joining the parts of a composed field.
#pragma once
#include <initializer_list>

#include "platform/classlib/cstring.h"
#include "platform/gdi/gdi.h"

// Parts joined with one blank after every non-empty part but the last:
// "A", "", "" gives "A "; "", "B" gives "B".
CString JoinParts(std::initializer_list<CString> parts);

// The text whole while its extent less 55 pixels fits `width`; else cut
// from the end (down to one character) until the rest and "..." less 55
// pixels fit, with "..." appended.
CString CutTextToWidth(HDC dc, const CString& text, int width);
