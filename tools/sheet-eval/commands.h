// sheet-eval's command lines: "! COMMAND ARGS", run after the entries, in
// input order, through the engine's undoable path (the programs the
// application's editing commands record), each recalculating as the program
// does.
//
//   ! insert-rows AT COUNT       ! delete-rows AT COUNT         AT a row number
//   ! insert-columns AT COUNT    ! delete-columns AT COUNT      AT a column letter
//   ! sort RANGE KEYCOLUMN asc|desc [header]
//   ! fill-down RANGE            ! fill-right RANGE
//   ! clear-all RANGE            ! clear-formats RANGE          ! clear-contents RANGE
//   ! undo                       ! redo
//
// RANGE is a cell or an area such as B2:D9, with an optional sheet prefix
// (Sheet2!B2:D9); AT may carry one too (Sheet2!5). Without a prefix a
// command works on the first sheet.
#pragma once
#include <string>
#include <string_view>

struct WorkbookDoc;

// A line whose first character that is not blank is "!".
bool IsCommandLine(std::u16string_view line);
// Runs one command line; false with the reason in `error` when it is not a
// command sheet-eval knows or its arguments are not understood.
bool RunCommandLine(WorkbookDoc& doc, std::u16string_view line, std::string& error);
