// The Text File dialog: how the fields of a text file are laid out (the
// separator, the decimal and group marks, the encoding, the order of a date's
// parts), proposed from the file and confirmed by the user before it opens,
// with a preview of its first rows read that way; and the same before the
// active sheet is saved as text, with a preview of the lines to be written.
#pragma once
#include <string>

#include "fileio/text/textlayout.h"

struct View;

enum class TextFileUse { kOpen, kSave };

// Shows the dialog over the view's window: `layout` is the proposal and
// receives what was chosen. Opening, `head` is the file's first bytes;
// saving, the preview is the active sheet's. False when cancelled.
bool AskTextLayout(View& view, TextFileUse use, const std::string& head, TextLayout& layout);
