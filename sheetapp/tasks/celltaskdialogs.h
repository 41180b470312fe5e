// The commands that make cell tasks: Cell Task edits the active cell's
// display text, icon and task; Insert in Cell makes a picture, a sound or a
// hyperlink task. Each enters the new cell text as one undoable entry and
// does nothing while the workbook or the active sheet is protected. Cell
// Task takes a cell text and a task of 234 characters together at most, so
// that the stored text stays below 255.
#pragma once

struct App;

void CellTaskCommand(App& app);
void InsertPictureTask(App& app);
void InsertSoundTask(App& app);
void InsertHyperlinkCommand(App& app);
