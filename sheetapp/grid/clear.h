// The Clear commands (Edit, Clear: All, Contents, Format; the Delete key
// clears contents), each one undoable "Clear".
#pragma once

struct BookWindow;

// kind: a ClearMode (engine/edit/clearing.h) — 0 all, 1 contents, 2 formats.
void ClearCommand(BookWindow& book, int kind);
