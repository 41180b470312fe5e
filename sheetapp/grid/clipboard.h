// Copy, Cut and Paste of cell ranges. The selection goes to the clipboard in
// the private format "CF_LUMO" (the native format's selection mode) and as
// tab-separated text for other programs: promised after a Copy and rendered
// when asked, written at once after a Cut (before its cells are cleared).
// Paste prefers the private format and falls back to text; it is undoable
// through the undo journal, and after a Cut it moves the references that
// pointed at the cut cells.
#pragma once

struct View;

// Copy (cut false) or Cut of the active sheet's selection. A Cut clears the
// cells at once, as an undoable step.
void CopyToClipboard(View& view, bool cut);
// Pastes at the top-left cell of the selection, repeating the block over a
// selection it tiles; errors: 23 when the clipboard cannot be opened or holds
// neither format, the loaders' own otherwise.
void PasteFromClipboard(View& view);
// WM_RENDERFORMAT and WM_RENDERALLFORMATS: the text of the last copied range,
// rendered only while its sheet is still there (nothing otherwise).
void RenderClipboardText(View& view);
// At the program's end: cells this program copied from a workbook with a
// password are taken off the clipboard rather than left in the clear for
// whoever comes after.
void ForgetPasswordCopy(View& view);
// Renders text the clipboard was promised from the open workbook now, while
// the workbook is still there (before it is closed or replaced).
void RenderPromisedText(View& view);
