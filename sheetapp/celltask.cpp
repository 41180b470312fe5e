/*
 * Reads the parts of a text cell that carries a task: the shown text before the markers, the icon
 * digit after "#Icon:" and the task after "#Task:", each found at the marker's first occurrence.
 * The cell-level calls go through CellTextValue, so a missing cell or one holding a non-text value
 * reads as empty text and therefore has no task, icon 0 and nothing cut.
 */
#include "sheetapp/celltask.h"

#include "engine/sheet.h"
#include "sheetapp/app.h"
#include "sheetapp/res/ids.h"

namespace {

constexpr std::u16string_view kIconMarker = u"#Icon:";
constexpr std::u16string_view kTaskMarker = u"#Task:";

}  // namespace

std::u16string_view CellTextValue(const Worksheet& sheet, int column, int row) {
    const CellRecord* cell = SheetGetCell(sheet, column, row);
    if (!cell || cell->value.Type() != kValueText) return {};
    return ValueText(cell->value);
}

std::u16string CellTaskProgram(std::u16string_view text) {
    const size_t at = text.find(kTaskMarker);
    // Everything after the first "#Task:", later markers included: "a#Task:x#Task:y" gives
    // "x#Task:y".
    return at == std::u16string_view::npos ? std::u16string() : std::u16string(text.substr(at + kTaskMarker.size()));
}

bool HasTaskMarker(std::u16string_view text) { return text.find(kTaskMarker) != std::u16string_view::npos; }

bool CellHasTask(const Worksheet& sheet, int column, int row) {
    return HasTaskMarker(CellTextValue(sheet, column, row));
}

bool ActiveCellHasTask(const App& app) {
    const Worksheet* sheet = AppActiveSheet(app);
    return sheet && CellHasTask(*sheet, sheet->selection.active.col, sheet->selection.active.row);
}

int CellTaskIcon(std::u16string_view text) {
    size_t at = text.find(kIconMarker);
    if (at == std::u16string_view::npos) return 0;
    at += kIconMarker.size();
    // The one character after the marker, read as a digit: "#Icon:4" gives '4' minus '0', that is
    // 4; a marker that ends the text gives minus the code of '0'.
    return at < text.size() ? int(text[at]) - int(u'0') : -int(u'0');
}

std::u16string CellTaskDisplayText(std::u16string_view text, bool* cut) {
    size_t at = text.find(kIconMarker);
    // An icon marker is preferred even when it stands after the task marker; with neither, at
    // stays npos and substr keeps the whole text.
    if (at == std::u16string_view::npos) at = text.find(kTaskMarker);
    if (cut) *cut = at != std::u16string_view::npos;
    return std::u16string(text.substr(0, at));
}

int CellTaskIconAt(const Worksheet& sheet, int column, int row) { return CellTaskIcon(CellTextValue(sheet, column, row)); }

int TaskIconBitmap(int icon) {
    static const int kBitmaps[10] = {0, IDB_TASK_OK, IDB_TASK_CANCEL, IDB_TASK_PICTURE, IDB_TASK_SOUND,
                                     IDB_TASK_CHART, IDB_TASK_GOTO, IDB_TASK_WEB, IDB_TASK_EMAIL, IDB_TASK_COMBO};
    // The unsigned cast sends negative numbers past 9 as well, so any icon outside 0..9 shows
    // IDB_TASK_OK; icon 0 maps to 0, no bitmap.
    return unsigned(icon) < 10 ? kBitmaps[icon] : IDB_TASK_OK;
}
