/*
 * Reads and writes the cell-task markers inside text cells. The readers look for the first
 * "#Icon:" and "#Task:" in a cell's text, and whatever comes before them is what the grid shows.
 * MakeCellTaskText builds the same layout. The task builders quote paths and addresses with
 * TaskStringLiteral, so a quote in them cannot end the argument. TaskCellPos exposes one shared
 * position that a running task and the chart dialog both use.
 */
#include "sheetapp/grid/celltask.h"

#include "engine/text/lexer.h"
#include "engine/model/reference.h"
#include "engine/model/sheet.h"
#include "engine/text/reftext.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/res/ids.h"

namespace {

constexpr std::u16string_view kIconMarker = u"#Icon:";
constexpr std::u16string_view kTaskMarker = u"#Task:";
// MakeCellTaskText writes the icon for these numbers (two digits at most).
constexpr int kFirstStoredIcon = 1, kLastStoredIcon = 98;

CellPos g_taskCellPos{-1, -1, 0};

}  // namespace

std::u16string_view CellTextValue(const Worksheet& sheet, int column, int row) {
    const CellRecord* cell = SheetGetCell(sheet, column, row);
    if (!cell || cell->value.Type() != kValueText) return {};
    return ValueText(cell->value);
}

std::u16string CellTaskProgram(std::u16string_view text) {
    const size_t at = text.find(kTaskMarker);
    // For "Total#Icon:5#Task:Beep()" the result is "Beep()": everything after the first marker, a
    // later "#Task:" included.
    return at == std::u16string_view::npos ? std::u16string() : std::u16string(text.substr(at + kTaskMarker.size()));
}

bool HasTaskMarker(std::u16string_view text) { return text.find(kTaskMarker) != std::u16string_view::npos; }

bool CellHasTask(const Worksheet& sheet, int column, int row) {
    return HasTaskMarker(CellTextValue(sheet, column, row));
}

bool ActiveCellHasTask(const BookWindow& book) {
    const Worksheet* sheet = ActiveSheetOf(book);
    return sheet && CellHasTask(*sheet, sheet->selection.active.col, sheet->selection.active.row);
}

int CellTaskIcon(std::u16string_view text) {
    size_t at = text.find(kIconMarker);
    if (at == std::u16string_view::npos) return 0;
    at += kIconMarker.size();
    // For "#Icon:7#Task:x" the digit 7 gives 7; only the one character after the marker is read.
    return at < text.size() ? int(text[at]) - int(u'0') : -int(u'0');
}

std::u16string CellTaskDisplayText(std::u16string_view text, bool* cut) {
    size_t at = text.find(kIconMarker);
    if (at == std::u16string_view::npos) at = text.find(kTaskMarker);
    if (cut) *cut = at != std::u16string_view::npos;
    // When neither marker is found, at stays npos and substr(0, npos) keeps the whole text.
    return std::u16string(text.substr(0, at));
}

int CellTaskIconAt(const Worksheet& sheet, int column, int row) {
    return CellTaskIcon(CellTextValue(sheet, column, row));
}

int TaskIconBitmap(int icon) {
    // clang-format off
    static const int kBitmaps[10] = {0, IDB_TASK_OK, IDB_TASK_CANCEL, IDB_TASK_PICTURE, IDB_TASK_SOUND,
                                     IDB_TASK_CHART, IDB_TASK_GOTO, IDB_TASK_WEB, IDB_TASK_EMAIL, IDB_TASK_COMBO};
    // clang-format on
    return unsigned(icon) < 10 ? kBitmaps[icon] : IDB_TASK_OK;
}

std::u16string MakeCellTaskText(std::u16string_view display, std::u16string_view task, int icon) {
    std::u16string text(display);
    // Icon 0, or 99 and above, writes no icon marker; 12 writes "#Icon:12" and 7 writes "#Icon:7".
    if (icon >= kFirstStoredIcon && icon <= kLastStoredIcon) {
        text += kIconMarker;
        if (icon >= 10) text += char16_t(u'0' + icon / 10);
        text += char16_t(u'0' + icon % 10);
    }
    text += kTaskMarker;
    text += task;
    return text;
}

std::u16string TaskStringLiteral(std::u16string_view text) {
    std::u16string literal = u"\"";
    for (char16_t c : text) {
        literal += c;
        // A"B becomes "A""B" inside the surrounding quotes.
        if (c == u'"') literal += c;
    }
    literal += u'"';
    return literal;
}

std::u16string ShowPictureTaskText(std::u16string_view path) {
    return u"ShowPicture(" + TaskStringLiteral(path) + u")";
}

std::u16string PlaySoundTaskText(std::u16string_view path) { return u"PlaySound(" + TaskStringLiteral(path) + u")"; }

std::u16string BrowserTaskText(std::u16string_view address) { return u"IBrowser(" + TaskStringLiteral(address) + u")"; }

bool SelectTaskText(const WCHAR* typed, std::u16string* task) {
    SheetRange range;
    if (!typed || !ParseRefText(typed, range)) return false;
    WCHAR normal[kRefTextMax];
    SheetRangeToText(range, normal, false);
    // Only a text that reads back as the same reference goes into the task
    // (a sheet name the prefix cannot carry does not).
    SheetRange again;
    const WCHAR* end = nullptr;
    // The reparse must use up the whole normalized text (end at its NUL) and give back the same
    // sheets and range; otherwise the task would select a different place from the one typed.
    if (!ParseRefText(normal, again, &end) || *end || again.firstSheet != range.firstSheet ||
        again.lastSheet != range.lastSheet || !RangesEqual(again.range, range.range))
        return false;
    *task = u"Sel(" + std::u16string(normal) + u")";
    return true;
}

CellPos& TaskCellPos() { return g_taskCellPos; }
