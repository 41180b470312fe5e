// The workbook as a whole: made new (with a fresh private heap and pools),
// opened, saved and closed, with the question whether unsaved changes are to
// be saved. Exactly one workbook is open from the creation of the main
// window to the end of the program: the view's (window/view.h). What the
// commands keep between uses (the recent files, the dialogs' folder, the
// file not read whole, a close that waits) is the file state
// (window/filestate.h).
#pragma once
#include <string>

#include "platform/base/types.h"

struct FileState;
struct View;
struct XlsReadNotes;

// Destroys the open workbook and empties the pools. Text the clipboard was
// promised from it is rendered first.
void CloseWorkbook(View& view);
// Replaces the workbook by a new one of n sheets (0 leaves it for a file
// reader to fill); returns WorkbookNew's result, 0 when the workbook could
// not be made.
int NewWorkbook(View& view, int sheets);
// Opens a workbook file in place of the open one and rebuilds the view; the
// file goes on the recent list. A file that is refused leaves the open
// workbook, with the error pending.
bool OpenWorkbook(View& view, FileState& files, const std::u16string& path);
// What opening an Excel file left out or changed, as the user is told when
// it opens: a line each (all four fit the screen); empty when nothing.
std::u16string ChangesOnOpen(const XlsReadNotes& notes);
// Whether the workbook may be replaced or destroyed now: not while a task
// runs, since the task's program and the cells it works on belong to it, not
// while a long operation holds it (WorkbookHold) and not while one of the
// program's dialogs is up.
bool WorkbookMayBeReplaced(const View& view);
// After a task run or a command: a close that came while the task ran or a
// dialog was up is carried out now.
void AfterTaskRun(View& view, FileState& files);

// "Save changes?" when the workbook is modified: true to go on (saved, or
// No), false to stop (Cancel, or the save failed or was cancelled).
bool QuerySave(View& view, FileState& files);
// New (after QuerySave): a workbook of three sheets.
void NewCommand(View& view, FileState& files);
// Open... (after QuerySave): the Open dialog, then the chosen file.
void OpenCommand(View& view, FileState& files);
// Opens recent file n (0-3) after QuerySave; a file that is gone is said so
// and stays on the list.
void OpenRecentFileCommand(View& view, FileState& files, int n);
// Writes the workbook to path in the format of its extension; true only when
// a file was written. A workbook with a password asks before it goes into
// another format than the native one; a ".csv" name is refused (there is no
// text writer).
bool SaveWorkbook(View& view, FileState& files, const WCHAR* path);
// Save (ask false) of a workbook with a path, otherwise the Save dialog; true
// when the workbook was written, which clears its modified flag.
bool SaveCommand(View& view, FileState& files, bool ask);
// "<path> already exists. Do you want to replace it?": the message box answer.
int ConfirmOverwrite(View& view, const WCHAR* path);
// The Open dialog for a file that is not a workbook (a picture, a sound):
// the title and a filter of "name|patterns" pairs, starting in the document
// folder, which then becomes the chosen file's folder. False when cancelled.
bool OpenFileDialog(View& view, FileState& files, const std::u16string& title, const std::u16string& filter,
                    std::u16string* path);
