// Paste Special: which parts of the copied cells the next paste brings
// (contents, formats, only the results of formulas, skipping empty cells).
// The choice holds for that one paste: afterwards, and after Cancel, the
// workbook's paste options are back at their defaults.
#pragma once

struct View;

void PasteSpecialCommand(View& view);
