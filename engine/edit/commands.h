// The internal commands: function-table entries 128-156, nameless, called
// only by command records in redo and undo programs (never by typed
// formulas). Each makes one elementary change to the active sheet, mostly
// over its selection. They keep the handler contract of the function table
// but push nothing, and each pops exactly the arguments below, whatever
// count its call record carries (the table's minimum).
//
// Each acts on the session it is given: the session of the program's run
// when a program calls it. Arguments in push order; a command whose arguments leave an error
// pending does nothing.
//   128 column, row, style, value  store the value (a copy to that cell) and style
//   129 sheet                      make that sheet active
//   130 row, height, custom, hidden  row height (twips), custom flag, hidden flag
//   131 height, flag               the sheet's default row height and its custom bit
//   132 row, hidden                row hidden flag
//   133 column, width              column width (1/256 character)
//   134 column, hidden             column hidden flag
//   135/136/137 on                 bold / italic / underline over the selection
//   138 row, height, flags, style  an existing row record's fields
//   139 column, width, style, flags  a ColumnInfo inside the column table
//   140 col1, col2, row1, row2     select the range, the active cell at its start
//   141 44 literals                CellStyle, StyleMask, FontRec, FontMask applied
//   142 -                          erase the selection (values and own styles)
//   143 nine SortOptions fields    sort the selection
//   144/145 use lists              fill right / down
//   146 mode                       clear all, contents or formats
//   147 -                          refit the selection's rows
//   148 range reference            copy that range over the selection, tiled
//   149 -                          recalculate
//   150/151 columns                insert / delete the selection's rows or columns
//   152 destination, source        adjust references for a moved block
//   153 column                     autofit the column's width
//   154 row                        autofit the row's height and show it
//   155 stop given, stop value, step, date unit, type, by columns   fill a series
//   156 general, alignment         horizontal alignment of the selection
#pragma once

struct Session;

void CmdSetCell(Session& session);
void CmdSelectSheet(Session& session);
void CmdRowHeight(Session& session);
void CmdDefaultRowHeight(Session& session);
void CmdRowHidden(Session& session);
void CmdColumnWidth(Session& session);
void CmdColumnHidden(Session& session);
void CmdBold(Session& session);
void CmdItalic(Session& session);
void CmdUnderline(Session& session);
void CmdRowRecord(Session& session);
void CmdColumnRecord(Session& session);
void CmdSelectRange(Session& session);
void CmdFormat(Session& session);
void CmdEraseSelection(Session& session);
void CmdSort(Session& session);
void CmdFillRight(Session& session);
void CmdFillDown(Session& session);
void CmdClear(Session& session);
void CmdAutofitRows(Session& session);
void CmdCopyTiled(Session& session);
void CmdRecalc(Session& session);
void CmdInsert(Session& session);
void CmdDelete(Session& session);
void CmdMoveRefs(Session& session);
void CmdAutofitColumn(Session& session);
void CmdAutofitRow(Session& session);
void CmdFillSeries(Session& session);
void CmdAlignment(Session& session);

// Installs the handlers above in the function table's internal command slots
// (128-156), through which undo and redo programs call them. StartEngine does
// this, so every engine that has been started runs command programs.
void InstallCommandHandlers();
