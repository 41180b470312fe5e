#include "sheetapp/grid/clipboard.h"

#include "engine/model/apperror.h"
#include "engine/edit/autofit.h"
#include "engine/model/bytecode.h"
#include "engine/formula/cmdstream.h"
#include "engine/edit/editcommands.h"
#include "engine/formula/functable.h"
#include "engine/model/rangeiter.h"
#include "engine/formula/recalc.h"
#include "engine/edit/refadjust.h"
#include "engine/model/sheet.h"
#include "engine/model/strings.h"
#include "engine/model/style.h"
#include "engine/edit/undo.h"
#include "engine/model/workbook.h"
#include "engine/text/valuetext.h"
#include "fileio/native/native.h"
#include "fileio/streams/stream.h"
#include "fileio/text/textio.h"
#include "platform/base/endian.h"
#include "platform/user/clipboard.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/view_clipboard.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/grid/celltask.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/programname.h"
#include "engine/model/session.h"

namespace {

// What was copied or cut last: the sheet, by its serial (so that a deleted
// sheet or a replaced workbook is noticed), and the range.
struct ClipboardSource {
    uint32_t sheetSerial = 0;
    CellRange range;
    // Text is promised to the clipboard and not yet rendered.
    bool textPromised = false;
    // The cells came from a workbook with a password.
    bool fromPasswordBook = false;
};
ClipboardSource g_source;

Worksheet* SourceSheet(const View& view) {
    const BookWindow& book = BookOf(view);
    if (!book.doc || !g_source.sheetSerial) return nullptr;
    for (int32_t i = 0; i < book.doc->sheets.size; ++i)
        if (book.doc->sheets[i]->serial == g_source.sheetSerial) return book.doc->sheets[i];
    return nullptr;
}

// Cell tasks that come from another workbook or program are not the user's
// own: like the cells of an opened file, they run with the user's consent.
bool BlockHasCellTask(const Worksheet& sheet, const CellRange& block) {
    for (int row = block.row1; row <= block.row2; ++row)
        for (int column = block.col1; column <= block.col2; ++column)
            if (HasTaskMarker(CellTextValue(sheet, column, row))) return true;
    return false;
}

// The last copied range on the sheet where it now stands.
SheetRange CopiedRange(const Worksheet& sheet) {
    SheetRange copied;
    copied.type = kValueAreaRef3D;
    copied.firstSheet = copied.lastSheet = uint8_t(sheet.index);
    copied.range = g_source.range;
    return copied;
}

// The copied cells as other programs get them: what the grid shows of each
// (a number in its format, a text without its cell task), tab between the
// cells of a row, each row ended by a line break, the whole by a NUL.
bool WriteShownText(const Worksheet& sheet, const CellRange& r, MemoryStream& out) {
    constexpr int kNoWidthLimit = 1000;
    std::u16string line, cell;
    for (int row = r.row1; row <= r.row2; ++row) {
        line.clear();
        for (int column = r.col1; column <= r.col2; ++column) {
            if (column > r.col1) line += u'\t';
            CellValue shown;
            int style = 0;
            SheetCellResultAndStyle(sheet, column, row, shown, style);
            if (shown.Type() == kValueText) {
                line += CellTaskDisplayText(ValueText(shown));
            } else if (shown.Type() != kValueEmpty) {
                cell.clear();
                FormatValueText(shown, StyleNumberFormat(DocumentStyle(style)), kNoWidthLimit, cell);
                line += cell;
            }
        }
        line += u"\r\n";
        if (!out.Write(line.data(), uint32_t(line.size() * sizeof(WCHAR)))) return false;
    }
    const WCHAR end = 0;
    return out.Write(&end, sizeof end);
}

void WriteRangeBytes(uint8_t* at, const CellRange& r) {
    le::WriteI16(at, r.row1);
    le::WriteI16(at + 2, r.col1);
    le::WriteI16(at + 4, r.row2);
    le::WriteI16(at + 6, r.col2);
}

// Call 152's operands: the destination as a 3-D cell, the source as a 3-D
// area, each with its sheet.
void WriteMoveRefs(CommandStream& redo, const CellPos& destination, int sourceSheet, const CellRange& source) {
    uint8_t cell[12] = {kValueCellRef3D, 0, uint8_t(destination.sheet), uint8_t(destination.sheet)};
    le::WriteU16(cell + 4, uint16_t(destination.row));
    le::WriteU16(cell + 6, uint16_t(destination.col));
    WriteRecord(redo, kOpCell3D, cell, sizeof cell);
    uint8_t area[12] = {kValueAreaRef3D, 0, uint8_t(sourceSheet), uint8_t(sourceSheet)};
    WriteRangeBytes(area + 4, source);
    WriteRecord(redo, kOpRange3D, area, sizeof area);
    WriteFunctionCall(redo, kCmdMoveRefs);
}

// A paste the loader gave up on: what it changed of the target goes back as
// it was, outside the history, and its error stays the one shown.
void PutBackTarget(CommandStream& snapshot) {
    const int32_t error = AppErrorPending();
    uint8_t* program = FinishCommandStream(snapshot);
    ClearAppError();
    RunCommandProgram(program);
    FreeCodeBlob(program);
    ClearAppError();
    SetAppError(error);
}

void ShowCutSourceGone(View& view) {
    MessageBoxW(BookOf(view).hwndMain, LoadAppString(IDS_CUT_SOURCE_GONE).c_str(), kProgramTitle,
                MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

void CopyToClipboard(View& view, bool cut) {
    BookWindow& book = BookOf(view);
    ClipboardPromise& promise = ClipboardPromiseOf(view);
    Worksheet* sheet = ActiveSheetOf(book);
    if (!sheet) return;
    WorkbookDoc& doc = *book.doc;
    const CellRange range = sheet->selection.range;
    doc.cutPending = cut;
    g_source = ClipboardSource{sheet->serial, range, false, doc.password[0] != 0};

    MemoryStream data;
    SaveContext context;
    context.mode = SaveMode::Selection;
    context.stream = &data;
    context.cut = cut;
    context.selection = &range;
    SaveNative(doc, context);
    // A Cut's text is taken now: the cells are cleared next.
    MemoryStream text;
    if (!AppErrorPending() && cut && !WriteShownText(*sheet, range, text)) SetAppError(kErrOutOfMemory);
    if (AppErrorPending()) {
        MemoryStreamFree(data);
        MemoryStreamFree(text);
        return;
    }
    if (!OpenClipboard(book.hwndMain)) {
        MemoryStreamFree(data);
        MemoryStreamFree(text);
        SetAppError(kErrClipboard);
        return;
    }
    EmptyClipboard();
    const bool textGiven = SetClipboardData(CF_UNICODETEXT, cut ? text.buffer : nullptr) != nullptr;
    if (cut && !textGiven) MemoryStreamFree(text);
    promise.lastCopiedRange = CopiedRange(*sheet);
    if (!promise.clipboardFormat || !SetClipboardData(promise.clipboardFormat, data.buffer)) {
        MemoryStreamFree(data);
        CloseClipboard();
        SetAppError(kErrClipboard);
        return;
    }
    CloseClipboard();
    g_source.textPromised = !cut && textGiven;
    if (cut) RecordCut(UndoHistoryOf(SessionOf(view)));
}

void PasteFromClipboard(View& view) {
    BookWindow& book = BookOf(view);
    ClipboardPromise& promise = ClipboardPromiseOf(view);
    Worksheet* sheet = ActiveSheetOf(book);
    if (!sheet) return;
    WorkbookDoc& doc = *book.doc;
    const CellPos target{sheet->selection.range.row1, sheet->selection.range.col1, int16_t(sheet->index)};
    if (!OpenClipboard(book.hwndMain)) {
        SetAppError(kErrClipboard);
        return;
    }
    HANDLE native = promise.clipboardFormat ? GetClipboardData(promise.clipboardFormat) : nullptr;
    HANDLE text = native ? nullptr : GetClipboardData(CF_UNICODETEXT);
    if (!native && !text) {
        CloseClipboard();
        SetAppError(kErrClipboard);
        return;
    }
    // References follow only our own cut: data another program put there
    // since are a plain paste.
    const bool owner = GetClipboardOwner() == book.hwndMain;
    const bool moving = native && doc.cutPending && owner;
    // Cells copied from this very workbook, not from another one or program.
    const bool ours = owner && SourceSheet(view);
    const Worksheet* source = moving ? SourceSheet(view) : nullptr;
    if (moving && !source) {
        CloseClipboard();
        ShowCutSourceGone(view);
        return;
    }

    // The target as it was goes into `snapshot` (the loaders write it); the
    // records that put moved references back go into `journal`, and run
    // first on Undo, before the target's old cells return.
    CommandStream redo, journal, snapshot;
    WriteSelectionRecord(snapshot, nullptr);
    MemoryStream stream(native ? native : text);
    LoadContext context;
    InitLoadContext(context, 0, &stream, &target, &snapshot);
    context.noTiling = moving;
    if (native) {
        context.dataLength = stream.length;
        LoadNative(doc, context);
    } else {
        PasteText(doc, context);
    }
    CloseClipboard();
    if (AppErrorPending()) {
        PutBackTarget(snapshot);
        return;
    }

    if (!ours && !doc.cellsFromFile && BlockHasCellTask(*sheet, context.placed)) doc.cellsFromFile = true;

    WriteSelectionRecord(redo, nullptr);
    WriteSelectionSnapshot(redo);
    if (moving) {
        const int32_t shift = int32_t(target.sheet) - source->index;
        WriteMoveRefs(redo, target, source->index, g_source.range);
        SetUndoJournal(&journal);
        AdjustRefsForShift(*sheet, target, g_source.range, shift, true);
        SetUndoJournal(nullptr);
    }
    if (context.tiled) {
        uint8_t block[8];
        WriteRangeBytes(block, context.placed);
        WriteRecord(redo, kOpRange, block, sizeof block);
        WriteFunctionCall(redo, kCmdCopyTiled);
        CopyRangeTiled(context.placed, context.pasteRange);
    }
    WriteFunctionCall(redo, kCmdAutofitRows);
    AutofitSelectionRows(*sheet);
    WriteFunctionCall(redo, kCmdRecalcAll);
    RecalcAll(SessionOf(view));

    if (snapshot.buffer && !snapshot.failed) journal.Write(snapshot.length, snapshot.buffer);
    WriteFunctionCall(journal, kCmdAutofitRows);
    WriteFunctionCall(journal, kCmdRecalcAll);
    SetUndoJournal(&journal);
    UndoAdd(UndoHistoryOf(SessionOf(view)), FinishCommandStream(redo), kUndoFromJournal,
            EngineString(kUndoPaste).c_str(), false);
    SetUndoJournal(nullptr);
}

void RenderClipboardText(View& view) {
    const Worksheet* sheet = SourceSheet(view);
    g_source.textPromised = false;
    if (!sheet) return;
    MemoryStream text;
    if (!WriteShownText(*sheet, g_source.range, text) || !SetClipboardData(CF_UNICODETEXT, text.buffer)) {
        MemoryStreamFree(text);
        SetAppError(kErrClipboard);
    }
}

void ForgetPasswordCopy(View& view) {
    BookWindow& book = BookOf(view);
    if (!g_source.fromPasswordBook || !book.hwndMain || GetClipboardOwner() != book.hwndMain) return;
    if (!OpenClipboard(book.hwndMain)) return;
    EmptyClipboard();
    CloseClipboard();
    g_source = ClipboardSource{};
}

void RenderPromisedText(View& view) {
    BookWindow& book = BookOf(view);
    if (!g_source.textPromised || !book.hwndMain || GetClipboardOwner() != book.hwndMain) return;
    if (!OpenClipboard(book.hwndMain)) return;
    RenderClipboardText(view);
    CloseClipboard();
}
