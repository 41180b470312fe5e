/*
 * Parses and runs one "!" command line. The text after the first "!" is split into words, and the
 * first word picks a handler. Each handler checks its arguments, activates the sheet they name,
 * sets that sheet's selection and then asks the session's undo history to record the matching
 * edit; undo and redo run the history directly. RunCommandLine clears the pending engine error
 * before dispatch and reads it afterwards, so an engine failure while recording turns a parsed
 * command into a refused one, with the engine's text as the reason.
 */
#include "tools/sheet-eval/commands.h"

#include <vector>

#include "engine/model/apperror.h"
#include "engine/edit/clearing.h"
#include "engine/edit/context.h"
#include "engine/edit/editcommands.h"
#include "engine/text/lexer.h"
#include "engine/edit/undo.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

namespace {

// Splits on runs of IsSpace16 units, so leading, trailing or repeated blanks make no empty words;
// a blank line gives an empty vector.
std::vector<std::u16string> Words(std::u16string_view line) {
    std::vector<std::u16string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSpace16(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !IsSpace16(line[i])) ++i;
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

bool ParseCount(const std::u16string& s, int limit, int& out) {
    // Six digits at most keeps v far below int overflow (999999) before the range check.
    if (s.empty() || s.size() > 6) return false;
    int v = 0;
    for (char16_t c : s) {
        if (!IsDigit16(c)) return false;
        v = v * 10 + (c - u'0');
    }
    // Zero is refused, so a count or row number is at least 1; "007" reads as 7.
    if (v < 1 || v > limit) return false;
    out = v;
    return true;
}

// "C" or "AB" as a column index.
bool ParseColumn(const std::u16string& s, int& out) {
    if (s.empty() || s.size() > 2) return false;
    int v = 0;
    for (char16_t c : s) {
        // Units from 128 on are refused, so only ASCII letters count even if IsAlpha16 accepts
        // others.
        if (!IsAlpha16(c) || c >= 128) return false;
        // Letters count from 1, as in "AB" = 1*26 + 2 = 28, which gives zero-based index 27.
        v = v * 26 + (ToUpper16(c) - u'A' + 1);
    }
    if (v > kColumnCount) return false;
    out = v - 1;
    return true;
}

// A word that is a reference as a whole: text left after it ("A1:B2:C3")
// would otherwise be dropped unseen.
bool ParseWholeRef(const std::u16string& word, SheetRange& r) {
    const WCHAR* end = nullptr;
    // The parse must end exactly at the word's end.
    return ParseRefText(word.c_str(), r, &end) && end == word.c_str() + word.size();
}

// The sheet a "NAME!" prefix names (the first sheet without one), read as
// the formula lexer reads sheet names; the rest of the word goes to `rest`.
bool SplitSheet(const std::u16string& word, int& sheet, std::u16string& rest) {
    size_t bang = word.rfind(u'!');
    sheet = 0;
    rest = word;
    if (bang == std::u16string::npos) return true;
    SheetRange r;
    // The prefix is checked by parsing it with "!A1" appended, so quoting follows ParseRefText; a
    // prefix naming no sheet or a span of sheets is refused.
    if (!ParseWholeRef(word.substr(0, bang) + u"!A1", r) || !SheetRangeHasSheets(r) || r.firstSheet != r.lastSheet)
        return false;
    sheet = r.firstSheet;
    rest = word.substr(bang + 1);
    return true;
}

// Reversed corners are put in order (D9:B2 becomes B2:D9). As a side effect the named sheet, or
// else the first, becomes active, which Select then relies on.
bool ParseRange(WorkbookDoc& doc, const std::u16string& word, CellRange& out) {
    SheetRange r;
    if (!ParseWholeRef(word, r)) return false;
    if (SheetRangeHasSheets(r) && r.firstSheet != r.lastSheet) return false;
    out = r.range;
    if (out.row1 > out.row2) std::swap(out.row1, out.row2);
    if (out.col1 > out.col2) std::swap(out.col1, out.col2);
    ActivateSheet(doc, SheetRangeHasSheets(r) ? r.firstSheet : 0);
    return true;
}

// Works on ActiveSheet, so the right sheet must be activated first; anchor and active cell go to
// the top-left corner, the moving corner to the bottom-right.
void Select(const CellRange& r) {
    SheetSelection& sel = ActiveSheet()->selection;
    sel.range = r;
    sel.active = sel.anchor = PackedCell{uint16_t(r.row1), uint16_t(r.col1)};
    sel.moving = PackedCell{uint16_t(r.row2), uint16_t(r.col2)};
}

// insert-rows, delete-rows, insert-columns, delete-columns.
bool RowsOrColumns(WorkbookDoc& doc, const std::vector<std::u16string>& w, bool insert, bool columns,
                   std::string& error) {
    int sheet, at, count;
    std::u16string rest;
    if (w.size() != 3 || !SplitSheet(w[1], sheet, rest)) {
        error = "expected AT COUNT";
        return false;
    }
    const int limit = columns ? kColumnCount : kRowCount;
    // Columns come back zero-based from ParseColumn; rows are read 1-based and decremented just
    // below.
    if (columns ? !ParseColumn(rest, at) : !ParseCount(rest, limit, at)) {
        error = columns ? "AT is not a column" : "AT is not a row";
        return false;
    }
    if (!columns) --at;
    // Bounding COUNT by limit - at keeps the last line inside the grid: row AT 5 gives at 4, so
    // COUNT may be at most kRowCount - 4.
    if (!ParseCount(w[2], limit - at, count)) {
        error = "COUNT is not a count that fits the sheet";
        return false;
    }
    ActivateSheet(doc, sheet);
    // Whole rows or whole columns are selected, since the insert or delete recorder acts on the
    // selection.
    Select(columns ? CellRange{0, int16_t(at), kLastRow, int16_t(at + count - 1)}
                   : CellRange{int16_t(at), 0, int16_t(at + count - 1), kLastColumn});
    if (insert) RecordInsertCells(UndoHistoryOf(CurrentSession()), columns);
    else RecordDeleteCells(UndoHistoryOf(CurrentSession()), columns);
    return true;
}

bool Sort(WorkbookDoc& doc, const std::vector<std::u16string>& w, std::string& error) {
    CellRange range;
    int key;
    if (w.size() < 4 || w.size() > 5 || !ParseRange(doc, w[1], range) || !ParseColumn(w[2], key)) {
        error = "expected RANGE KEYCOLUMN asc|desc [header]";
        return false;
    }
    if (key < range.col1 || key > range.col2) {
        error = "KEYCOLUMN lies outside RANGE";
        return false;
    }
    // asc and desc are matched without regard to case.
    const bool ascending = EqualNoCase(w[3], u"asc");
    if (!ascending && !EqualNoCase(w[3], u"desc")) {
        error = "expected asc or desc";
        return false;
    }
    if (w.size() == 5 && !EqualNoCase(w[4], u"header")) {
        error = "expected header";
        return false;
    }
    // The sort reads its options from the session's settings; they are reset before the first key
    // is set.
    SortOptions& o = CurrentSession().settings.sort;
    InitSortOptions(o);
    // The key is stored relative to the range: range B2:D9 with key C gives 2 - 1 = 1.
    o.keys[0] = key - range.col1;
    o.ascending[0] = ascending ? 1 : 0;
    o.headerRow = w.size() == 5 ? 1 : 0;
    Select(range);
    RecordSort(UndoHistoryOf(CurrentSession()));
    return true;
}

// The commands that take a RANGE alone.
bool OverRange(WorkbookDoc& doc, const std::vector<std::u16string>& w, void (*record)(UndoHistory&),
               std::string& error) {
    CellRange range;
    if (w.size() != 2 || !ParseRange(doc, w[1], range)) {
        error = "expected RANGE";
        return false;
    }
    Select(range);
    // The recorder acts on the selection just set.
    record(UndoHistoryOf(CurrentSession()));
    return true;
}

}  // namespace

bool IsCommandLine(std::u16string_view line) {
    size_t i = 0;
    while (i < line.size() && IsSpace16(line[i])) ++i;
    // Only blanks may come before the "!".
    return i < line.size() && line[i] == u'!';
}

bool RunCommandLine(WorkbookDoc& doc, std::u16string_view line, std::string& error) {
    // Callers pass lines IsCommandLine accepts; without a "!", npos + 1 wraps to 0 and the whole
    // line is read.
    size_t bang = line.find(u'!');
    std::vector<std::u16string> w = Words(line.substr(bang + 1));
    if (w.empty()) {
        error = "no command";
        return false;
    }
    // Cleared first, so an error left by an earlier step is not blamed on this command.
    ClearAppError();
    // Each command starts with the first sheet active, whatever the previous one activated.
    ActivateSheet(doc, 0);
    const std::u16string& name = w[0];
    UndoHistory& history = UndoHistoryOf(CurrentSession());
    bool ok;
    if (name == u"insert-rows") ok = RowsOrColumns(doc, w, true, false, error);
    else if (name == u"delete-rows") ok = RowsOrColumns(doc, w, false, false, error);
    else if (name == u"insert-columns") ok = RowsOrColumns(doc, w, true, true, error);
    else if (name == u"delete-columns") ok = RowsOrColumns(doc, w, false, true, error);
    else if (name == u"sort") ok = Sort(doc, w, error);
    // clang-format off
    else if (name == u"fill-down") ok = OverRange(doc, w, [](UndoHistory& h) { RecordFill(h, true, false); }, error);
    else if (name == u"fill-right") ok = OverRange(doc, w, [](UndoHistory& h) { RecordFill(h, false, false); }, error);
    else if (name == u"clear-all") ok = OverRange(doc, w, [](UndoHistory& h) { RecordClear(h, kClearAll); }, error);
    else if (name == u"clear-formats") ok = OverRange(doc, w, [](UndoHistory& h) { RecordClear(h, kClearFormats); }, error);
    else if (name == u"clear-contents") ok = OverRange(doc, w, [](UndoHistory& h) { RecordClear(h, kClearContents); }, error);
    // clang-format on
    else if (name == u"undo" || name == u"redo") {
        // Any extra word refuses undo or redo.
        ok = w.size() == 1;
        if (!ok) error = Utf16ToUtf8(name) + " takes no arguments";
        else if (name == u"undo") UndoRun(history);
        else RedoRun(history);
    } else {
        error = "unknown command " + Utf16ToUtf8(name);
        ok = false;
    }
    // A command whose arguments parsed is still refused when recording it raised an engine error.
    if (ok && AppErrorPending()) {
        error = Utf16ToUtf8(AppErrorText(AppErrorPending()));
        ok = false;
    }
    // Cleared on every path, so the next command starts clean.
    ClearAppError();
    return ok;
}
