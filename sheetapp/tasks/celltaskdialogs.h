// The commands that make cell tasks: Cell Task edits the active cell's
// display text, icon and task; Insert in Cell makes a picture, a sound or a
// hyperlink task. Each enters the new cell text as one undoable entry and
// does nothing while the workbook or the active sheet is protected. Cell
// Task takes a cell text and a task of 234 characters together at most, so
// that the stored text stays below 255. A picture or a sound is chosen in
// the Open dialog, in the file state's folder (window/filestate.h).
#pragma once

struct FileState;
struct View;

void CellTaskCommand(View& view);
void InsertPictureTask(View& view, FileState& files);
void InsertSoundTask(View& view, FileState& files);
void InsertHyperlinkCommand(View& view);
