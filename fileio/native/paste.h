// Where a paste goes: the block placed at the target, repeated over the
// selection when it tiles it, selected, recorded for undo and cleared, for
// both the private clipboard format and clipboard text.
#pragma once

struct LoadContext;
struct Worksheet;
struct WorkbookDoc;

enum class PasteClear { All, Contents, Formats, Nothing };

// Places a block of columns × rows at context.target on the target sheet:
// fills the context's placed block, paste range and tiled flag, makes the
// paste range the sheet's selection, writes its snapshot into the undo
// stream (when there is one) and clears it as asked. The caller has checked
// that the block fits the grid at the target. Null when the target names no
// sheet.
Worksheet* PlacePasteBlock(WorkbookDoc& doc, LoadContext& context, int columns, int rows, PasteClear clear);
