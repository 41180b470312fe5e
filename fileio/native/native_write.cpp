// SaveNative: a whole workbook (workbook mode) or the active sheet's
// selection (selection mode) as native records.
//
// Pools, names, fonts, styles and number formats are renumbered densely
// before they are written, so the data hold only what is used. The pools and
// the name table carry their saved indexes in their own items for the time
// of one save (the program preparation reads them there); fonts, styles and
// formats are renumbered in tables of this writer.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/formula/functable.h"
#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/model/names.h"
#include "engine/model/pool.h"
#include "engine/model/rangeiter.h"
#include "engine/formula/recalc.h"
#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "fileio/native/native.h"
#include "fileio/native/native_format.h"
#include "fileio/streams/password.h"
#include "fileio/streams/records.h"
#include "fileio/streams/stream.h"
#include "engine/model/session.h"

using namespace native;

static_assert(kMacSize == kPasswordMacBytes, "the end record holds the whole MAC");

namespace {

constexpr uint32_t kUnsaved = 0xFFFFFFFFu;
// Marks an item as used before it gets its saved index.
constexpr uint32_t kMarked = 0;

class NativeWriter {
public:
    NativeWriter(WorkbookDoc& doc, SaveContext& context)
        : doc_(doc),
          context_(context),
          stream_(*context.stream),
          selection_(context.mode == SaveMode::Selection),
          session_(*doc.session) {}

    void Run();

private:
    bool Emit(uint16_t type);
    void Flush();

    void FindAddedFunctionPrograms();
    bool WriteHeaderAndPassword();
    void ChooseRange();
    void WritePoolsWorkbook();
    void WritePoolsSelection();
    void MarkProgram(const uint8_t* blob, int depth);
    void WriteStrings(int32_t count);
    void WriteNames(int32_t count, bool convertNames);
    void WritePrograms(int32_t count, bool convertNames);
    void WriteNameScopes();
    void WriteSheetStates();
    void WriteProgram(const uint8_t* blob, bool convertNames);
    void WriteTask(const TaskRec& task);
    void WriteTables();
    void MarkStyle(int32_t style);
    void MarkSheetStyles(const Worksheet& sheet);
    void WriteSheet(Worksheet& sheet);
    void WriteRow(const Worksheet& sheet, int row, RowRecord* rec, int styledColumn);
    void WriteSlot(const CellRecord& cell);
    void WriteAddedFunctionCells(const Worksheet& sheet);
    bool CallsAddedFunction(const FormulaRec* formula) const {
        return formula && formula->program < addedPrograms_.size() && addedPrograms_[formula->program];
    }
    uint16_t SavedStyle(int32_t style) const {
        return uint16_t(style >= 0 && style < int32_t(styleSaved_.size()) ? std::max(styleSaved_[size_t(style)], 0)
                                                                          : 0);
    }
    void WriteFilter(const Worksheet& sheet);

    WorkbookDoc& doc_;
    SaveContext& context_;
    Stream& stream_;
    const bool selection_;
    Session& session_;
    static constexpr size_t kBlock = 65536;
    RecordBuilder r_;
    std::vector<uint8_t> pending_;  // records emitted, not yet written
    bool failed_ = false;
    CellRange range_;     // the cells written, on every sheet written
    CellRange selected_;  // selection mode: the selection as given
    Worksheet* active_ = nullptr;
    std::vector<uint8_t> scratch_;     // a program being prepared
    std::vector<int32_t> styleSaved_;  // saved index by table index, -1 unused
    std::vector<int32_t> fontSaved_;
    std::vector<int32_t> formatSaved_;
    // By formula pool slot: the program calls a function added since the
    // first readers of this format, and its cells go as values with record
    // 32771 (empty when no program does).
    std::vector<bool> addedPrograms_;
    bool addedNames_ = false;  // a name's program does
};

bool NativeWriter::Emit(uint16_t type) {
    if (failed_) return false;
    if (!r_.Seal(type)) {
        // A record never goes out cut: the whole save fails.
        SetAppError(selection_ ? kErrClipboard : kErrFileWrite);
        failed_ = true;
        return false;
    }
    // Records go to the stream in blocks: one write per block, not per row.
    pending_.insert(pending_.end(), r_.Frame(), r_.Frame() + r_.FrameSize());
    if (pending_.size() >= kBlock) Flush();
    return !failed_;
}

void NativeWriter::Flush() {
    if (!failed_ && !pending_.empty() && !stream_.Write(pending_.data(), uint32_t(pending_.size()))) failed_ = true;
    pending_.clear();
}

// The programs that call added functions, and whether a name's does: the
// header's writer version says whether the data hold any.
void NativeWriter::FindAddedFunctionPrograms() {
    const Pool& programs = session_.formulaPool;
    bool any = false;
    std::vector<bool> added(size_t(programs.slots.size), false);
    for (int32_t i = 0; i < programs.slots.size; ++i) {
        if (PoolRefCount(programs, i) <= 0) continue;
        added[size_t(i)] = ::CallsAddedFunction(static_cast<const uint8_t*>(PoolItem(programs, i)));
        any = any || added[size_t(i)];
    }
    if (any) addedPrograms_ = std::move(added);
    if (doc_.names)
        for (int32_t i = 0; i < doc_.names->size && !addedNames_; ++i)
            addedNames_ = ::CallsAddedFunction((*doc_.names)[i].program);
}

bool NativeWriter::WriteHeaderAndPassword() {
    r_.Start();
    r_.U16(kFormatVersion);
    // A selection may have none of the workbook's added functions: its
    // readers are warned in vain then, never left unwarned.
    r_.U16(!addedPrograms_.empty() || addedNames_ ? kWriterVersion : kWriterVersionWithoutAddedFunctions);
    r_.U16(kLowestReaderVersion);
    r_.U16(kHeaderRecordSize);
    if (!Emit(kRecHeader)) return false;
    // Records 1 and 28 as written are the MAC's first bytes.
    std::vector<uint8_t> plain(r_.Frame(), r_.Frame() + r_.FrameSize());
    if (selection_ || (doc_.passwordCheck == 0 && !doc_.password[0])) return true;

    // Never a password workbook in the clear: only a file stream enciphers.
    auto* file = dynamic_cast<FileStream*>(&stream_);
    if (!file) {
        SetAppError(kErrFileWrite);
        return false;
    }
    PasswordRecord record;
    PasswordKey key;
    if (!MakePasswordKey(doc_.password, record, key)) {
        SetAppError(kErrOutOfMemory);
        return false;
    }
    uint8_t data[kPasswordRecordSize];
    WritePasswordRecord(record, data);
    r_.Start();
    r_.Bytes(data, sizeof data);
    if (!Emit(kRecPassword)) return false;
    plain.insert(plain.end(), r_.Frame(), r_.Frame() + r_.FrameSize());
    // The two plain records reach the file before the cipher starts.
    Flush();
    if (failed_) return false;
    FileStreamSetPassword(*file, key, plain.data(), uint32_t(plain.size()));
    return true;
}

void NativeWriter::ChooseRange() {
    if (!selection_) {
        SetWholeSheetRange(range_);
        return;
    }
    range_ = context_.selection ? *context_.selection : active_->selection.range;
    selected_ = range_;
    r_.Start();
    r_.U32(context_.cut);
    r_.U16(uint16_t(RangeWidth(range_)));
    r_.U16(uint16_t(RangeHeight(range_)));
    Emit(kRecSelection);
    int last = SheetLastRowIndex(*active_);
    if (range_.row2 > last) range_.row2 = int16_t(last);
}

// Workbook mode: every live item of both pools, every name, every task of the
// file, every sheet name.
void NativeWriter::WritePoolsWorkbook() {
    Pool& strings = session_.stringPool;
    int32_t count = 0;
    for (int32_t i = 0; i < strings.slots.size; ++i)
        if (PoolRefCount(strings, i) > 0) ++count;
    r_.Start();
    r_.U32(uint32_t(count));
    Emit(kRecStringCount);
    WriteStrings(count);

    NameArray* names = doc_.names;
    int32_t nameCount = names ? names->size : 0;
    for (int32_t i = 0; i < nameCount; ++i) (*names)[i].savedIndex = i;
    WriteNames(nameCount, false);

    Pool& programs = session_.formulaPool;
    count = 0;
    for (int32_t i = 0; i < programs.slots.size; ++i)
        if (PoolRefCount(programs, i) > 0) ++count;
    WritePrograms(count, false);

    r_.Start();
    r_.U16(doc_.protectedFlag ? 1 : 0);
    Emit(kRecWorkbookProtected);
    if (doc_.tasks)
        for (int32_t i = 0; i < doc_.tasks->size; ++i)
            if (!(*doc_.tasks)[i].global) WriteTask((*doc_.tasks)[i]);
    for (int32_t i = 0; i < doc_.sheets.size; ++i) {
        r_.Start();
        r_.CountedText(doc_.sheets[i]->name);
        Emit(kRecSheetName);
    }
}

// Selection mode: only the strings, programs and names the copied cells
// reach, directly or through names.
void NativeWriter::WritePoolsSelection() {
    Pool& strings = session_.stringPool;
    Pool& programs = session_.formulaPool;
    const Worksheet& sheet = *active_;
    for (int row = range_.row1; row <= range_.row2; ++row) {
        const RowRecord* rec = SheetRowRecord(sheet, row);
        if (!rec) continue;
        int last = std::min<int>(SheetRowLastUsedColumn(sheet, row), range_.col2);
        for (int c = std::max<int>(rec->firstColumn, range_.col1); c <= last; ++c) {
            const CellValue& v = rec->cells[c].value;
            if (v.Type() == kValueText) PoolSetSavedId(strings, v.TextId(), kMarked);
            if (v.Type() != kValueFormula || !v.Formula()) continue;
            const FormulaRec* f = v.Formula();
            if (f->result.Type() == kValueText) PoolSetSavedId(strings, f->result.TextId(), kMarked);
            const auto* blob = static_cast<const uint8_t*>(PoolItem(programs, int32_t(f->program)));
            if (blob && PoolSavedId(programs, int32_t(f->program)) != kMarked) {
                PoolSetSavedId(programs, int32_t(f->program), kMarked);
                MarkProgram(blob, 0);
            }
        }
    }
    int32_t count = 0;
    for (int32_t i = 0; i < strings.slots.size; ++i)
        if (PoolSavedId(strings, i) == kMarked) ++count;
    r_.Start();
    r_.U32(uint32_t(count));
    Emit(kRecStringCount);
    WriteStrings(count);

    count = 0;
    if (NameArray* names = doc_.names)
        for (int32_t i = 0; i < names->size; ++i)
            if ((*names)[i].savedIndex == int32_t(kMarked)) (*names)[i].savedIndex = count++;
    WriteNames(count, true);

    count = 0;
    for (int32_t i = 0; i < programs.slots.size; ++i)
        if (PoolSavedId(programs, i) == kMarked) ++count;
    WritePrograms(count, true);
}

// Marks the strings and names a program uses, and through each name the
// strings and names of its own program.
void NativeWriter::MarkProgram(const uint8_t* blob, int depth) {
    // Names referring to names in a cycle end here: each name is walked once.
    const uint8_t* code = CodeBlobCode(blob);
    ForEachToken(code, CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
        const uint8_t* operand = code + pos + 1;
        if (op == kOpText) {
            PoolSetSavedId(session_.stringPool, int32_t(le::ReadU32(operand)), kMarked);
        } else if (op == kOpName && doc_.names) {
            uint16_t index = le::ReadU16(operand);
            if (!doc_.names->InRange(index)) return true;
            DefinedName& name = (*doc_.names)[index];
            if (name.savedIndex == int32_t(kMarked)) return true;
            name.savedIndex = int32_t(kMarked);
            if (name.program) MarkProgram(name.program, depth + 1);
        }
        return true;
    });
}

void NativeWriter::WriteStrings(int32_t count) {
    Pool& strings = session_.stringPool;
    const bool onlyMarked = selection_;
    uint32_t next = 0;
    for (int32_t i = 0; i < strings.slots.size && !failed_; ++i) {
        bool take = onlyMarked ? PoolSavedId(strings, i) == kMarked : PoolRefCount(strings, i) > 0;
        if (!take) continue;
        PoolSetSavedId(strings, i, next++);
        r_.Start();
        r_.CountedText(static_cast<const WCHAR*>(PoolItem(strings, i)));
        Emit(kRecString);
    }
    (void)count;
}

void NativeWriter::WriteNames(int32_t count, bool convertNames) {
    r_.Start();
    r_.U32(uint32_t(count));
    Emit(kRecNameCount);
    if (!doc_.names) return;
    NameArray& names = *doc_.names;
    for (int32_t i = 0; i < names.size && !failed_; ++i) {
        if (names[i].savedIndex < 0) continue;
        r_.Start();
        r_.CountedText(names[i].name);
        if (names[i].program) WriteProgram(names[i].program, convertNames);
        Emit(kRecName);
    }
}

// Before the active sheet's record: a reader of this format that does not
// know these records makes the first sheet active on meeting them.
void NativeWriter::WriteNameScopes() {
    if (!doc_.names) return;
    const NameArray& names = *doc_.names;
    for (int32_t i = 0; i < names.size && !failed_; ++i) {
        if (names[i].savedIndex < 0 || names[i].sheet == kWorkbookScope) continue;
        r_.Start();
        r_.U32(uint32_t(names[i].savedIndex));
        r_.U16(names[i].sheet == kNoScope ? kNameOfNoSheet : uint16_t(names[i].sheet));
        Emit(kRecNameScope);
    }
}

// Only when a sheet is hidden: a workbook whose sheets all show needs none.
void NativeWriter::WriteSheetStates() {
    bool hidden = false;
    for (int32_t i = 0; i < doc_.sheets.size; ++i) hidden |= doc_.sheets[i]->visibility != kSheetVisible;
    if (!hidden || failed_) return;
    r_.Start();
    for (int32_t i = 0; i < doc_.sheets.size; ++i) r_.U8(doc_.sheets[i]->visibility);
    Emit(kRecSheetStates);
}

void NativeWriter::WritePrograms(int32_t count, bool convertNames) {
    r_.Start();
    r_.U32(uint32_t(count));
    Emit(kRecFormulaCount);
    Pool& programs = session_.formulaPool;
    uint32_t next = 0;
    for (int32_t i = 0; i < programs.slots.size && !failed_; ++i) {
        bool take = selection_ ? PoolSavedId(programs, i) == kMarked : PoolRefCount(programs, i) > 0;
        if (!take) continue;
        PoolSetSavedId(programs, i, next++);
        r_.Start();
        WriteProgram(static_cast<const uint8_t*>(PoolItem(programs, i)), convertNames);
        Emit(kRecFormula);
    }
}

// The blob with its operands in the data's numbering.
void NativeWriter::WriteProgram(const uint8_t* blob, bool convertNames) {
    scratch_.assign(blob, blob + CodeBlobSize(blob));
    PrepareTokensForSave(*doc_.session, scratch_.data(), convertNames);
    r_.Bytes(scratch_.data(), scratch_.size());
}

void NativeWriter::WriteTask(const TaskRec& task) {
    r_.Start();
    r_.U8(task.trigger.type);
    r_.U8(task.trigger.reserved);
    r_.U8(task.trigger.firstSheet);
    r_.U8(task.trigger.lastSheet);
    r_.I16(task.trigger.range.row1);
    r_.I16(task.trigger.range.col1);
    r_.I16(task.trigger.range.row2);
    r_.I16(task.trigger.range.col2);
    r_.U32(task.triggerKind == 2 ? 1 : 0);
    r_.U32(task.triggerKind == 1 ? 1 : 0);
    r_.CountedText(task.name);
    r_.CountedText(task.text);
    r_.U32(task.triggerKind);
    r_.CountedText(task.menuText);
    Emit(kRecTask);
}

void NativeWriter::MarkStyle(int32_t style) {
    if (style < 0 || style >= int32_t(styleSaved_.size()) || styleSaved_[size_t(style)] >= 0) return;
    styleSaved_[size_t(style)] = int32_t(kMarked);
    const CellStyle& s = doc_.styles[style];
    if (StyleFont(s) < int(fontSaved_.size())) fontSaved_[size_t(StyleFont(s))] = int32_t(kMarked);
    if (StyleNumberFormat(s) < int(formatSaved_.size())) formatSaved_[size_t(StyleNumberFormat(s))] = int32_t(kMarked);
}

void NativeWriter::MarkSheetStyles(const Worksheet& sheet) {
    if (!selection_) {
        // Straight through the rows: the cells, then the row's own style.
        for (int32_t row = 0; row < sheet.rows.size; ++row) {
            const RowRecord* rec = sheet.rows[row];
            if (!rec) continue;
            for (int32_t c = rec->firstColumn; c < rec->cells.size; ++c) MarkStyle(rec->cells[c].style);
            MarkStyle(rec->style);
        }
        for (int32_t c = 0; c < sheet.columns.columns.size && c < kColumnCount; ++c)
            MarkStyle(sheet.columns.columns[c].style);
        return;
    }
    RangeIter it;
    RangeIterInit(it, const_cast<Worksheet*>(&sheet), range_, false);
    CellRecord cell;
    while (RangeIterNextUsed(it, cell)) MarkStyle(cell.style);
    for (int c = range_.col1; c <= range_.col2 && c < sheet.columns.columns.size; ++c)
        MarkStyle(sheet.columns.columns[c].style);
    for (int row = range_.row1; row <= range_.row2 && row < sheet.rows.size; ++row)
        if (const RowRecord* rec = sheet.rows[row]) MarkStyle(rec->style);
}

void NativeWriter::WriteTables() {
    styleSaved_.assign(size_t(doc_.styles.size), -1);
    fontSaved_.assign(size_t(doc_.fonts.size), -1);
    // Workbook mode keeps every number format where it is.
    formatSaved_.assign(size_t(doc_.numberFormats.size), selection_ ? -1 : int32_t(kMarked));
    if (!styleSaved_.empty()) MarkStyle(0);
    for (size_t f = 0; f < 6 && f < fontSaved_.size(); ++f) fontSaved_[f] = int32_t(kMarked);
    if (selection_) MarkSheetStyles(*active_);
    else
        for (int32_t i = 0; i < doc_.sheets.size; ++i) MarkSheetStyles(*doc_.sheets[i]);

    // Each kind is numbered by its writing order.
    auto number = [](std::vector<int32_t>& saved) {
        int32_t next = 0;
        for (int32_t& s : saved)
            if (s >= 0) s = next++;
        return next;
    };
    int32_t styles = number(styleSaved_), fonts = number(fontSaved_), formats = number(formatSaved_);
    r_.Start();
    r_.U16(uint16_t(styles));
    r_.U16(uint16_t(fonts));
    r_.U16(uint16_t(formats));
    r_.U16(uint16_t(formats));
    Emit(kRecTableCounts);

    for (int32_t i = 0; i < doc_.fonts.size && !failed_; ++i) {
        if (fontSaved_[size_t(i)] < 0) continue;
        const FontRec& f = doc_.fonts[i];
        r_.Start();
        r_.U8(f.reserved);
        r_.U8(f.underline);
        r_.U16(f.attributes);
        r_.U16(f.height);
        r_.U16(f.color);
        r_.U16(f.weight);
        r_.U8(f.pitchAndFamily);
        r_.U8(f.charSet);
        for (uint32_t u = 0; u < kFontFaceUnits; ++u) r_.U16(f.face[u]);
        r_.U8(f.faceLength);
        Emit(kRecFont);
    }
    for (int32_t i = 0; i < doc_.numberFormats.size && !failed_; ++i) {
        if (formatSaved_[size_t(i)] < 0) continue;
        const NumberFormatRec& f = doc_.numberFormats[i];
        if (f.code) {
            r_.Start();
            r_.NulText(f.code);
            Emit(kRecFormatCode);
        }
        r_.Start();
        if (f.kind == kFormatDateTime) {
            r_.NulText(f.DatePattern());
            r_.NulText(f.TimePattern());
            Emit(kRecDateFormat);
            continue;
        }
        if (f.kind == kFormatText) {
            r_.U8(kMarkerText);
            r_.U8(0);
        } else {
            // Decimals never reach the two marker values.
            r_.U8(f.general || f.kind != kFormatNumber ? kMarkerGeneral
                                                       : std::min<uint8_t>(f.decimals, kMarkerText - 1));
            r_.U8(f.thousands);
        }
        for (const WCHAR* t : f.texts) r_.NulText(f.kind == kFormatText ? nullptr : t);
        Emit(kRecNumberFormat);
    }
    for (int32_t i = 0; i < doc_.styles.size && !failed_; ++i) {
        if (styleSaved_[size_t(i)] < 0) continue;
        CellStyle s = doc_.styles[i];
        s.w[1] = uint16_t(s.w[1] < formatSaved_.size() ? std::max(formatSaved_[s.w[1]], 0) : 0);
        s.w[2] = uint16_t(s.w[2] < fontSaved_.size() ? std::max(fontSaved_[s.w[2]], 0) : 0);
        r_.Start();
        for (int w = 0; w < 8; ++w) r_.U16(s.w[w]);
        Emit(kRecStyle);
    }
}

// A cell slot: one byte for a column without a cell of its own, else type,
// style, payload and, for a formula, its program.
void NativeWriter::WriteSlot(const CellRecord& cell) {
    const CellValue& value = cell.value;
    if (cell.style < 0 && value.IsEmpty()) {
        r_.U8(kSlotNoCell);
        return;
    }
    const FormulaRec* formula = value.Type() == kValueFormula ? value.Formula() : nullptr;
    const CellValue& shown = formula ? formula->result : value;
    uint32_t program = formula ? PoolSavedId(session_.formulaPool, int32_t(formula->program)) : kUnsaved;
    // Record 32771 gives such a formula back; older readers see the value.
    if (CallsAddedFunction(formula)) program = kUnsaved;
    // Only the types a cell stores travel; an integer result is a number,
    // anything else (never left in a cell) is empty until recalculated.
    uint8_t type = shown.Type();
    uint32_t text = kUnsaved;
    if (type == kValueText) {
        text = PoolSavedId(session_.stringPool, shown.TextId());
        if (text == kUnsaved) type = kValueEmpty;
    } else if (type != kValueEmpty && type != kValueBool && type != kValueError && type != kValueNumber &&
               type != kValueDate && type != kValueInteger) {
        type = kValueEmpty;
    }
    uint8_t written = type == kValueInteger ? uint8_t(kValueNumber) : type;
    bool isFormula = formula && program != kUnsaved;
    r_.U8(uint8_t(written | (isFormula ? kSlotFormula : 0)));
    // A value with no style of its own keeps it that way.
    r_.U16(cell.style < 0 ? kSlotNoStyle : SavedStyle(cell.style));
    switch (type) {
        case kValueBool: r_.U8(shown.Bool() ? 1 : 0); break;
        case kValueError: r_.U8(uint8_t(shown.ErrorCode())); break;
        case kValueText: r_.U32(text); break;
        case kValueNumber:
        case kValueDate: r_.F64(shown.Number()); break;
        case kValueInteger: r_.F64(double(shown.Integer())); break;
        default: break;
    }
    if (isFormula) r_.U32(program);
}

void NativeWriter::WriteSheet(Worksheet& sheet) {
    r_.Start();
    Emit(kRecSheetStart);
    if (!selection_) {
        const SheetSelection& sel = sheet.selection;
        r_.Start();
        r_.U16(uint16_t(sheet.topRow));
        r_.U16(uint16_t(sheet.leftColumn));
        r_.U16(sel.anchor.row);
        r_.U16(sel.anchor.col);
        r_.U16(sel.moving.row);
        r_.U16(sel.moving.col);
        Emit(kRecView);
        r_.Start();
        bool fullScreen = context_.fullScreenZoom != 0 && sheet.zoom == context_.fullScreenZoom;
        r_.U32(uint32_t(fullScreen ? sheet.savedZoom : sheet.zoom));
        r_.U8(sheet.showGridlines);
        r_.U8(sheet.showHeaders);
        r_.U8(sheet.showZeros);
        r_.U8(sheet.columnsFrozen);
        r_.U8(sheet.rowsFrozen);
        r_.I16(sheet.firstFrozenRow);
        r_.I16(sheet.firstFrozenColumn);
        r_.I16(sheet.lastFrozenRow);
        r_.I16(sheet.lastFrozenColumn);
        Emit(kRecWindow);
        if (sheet.protectedFlag) {
            r_.Start();
            r_.U16(1);
            Emit(kRecSheetProtected);
        }
    }
    WriteAddedFunctionCells(sheet);

    // Column runs: all of them for a workbook; for a selection only when it
    // spans whole columns, then relative to its first column.
    if (!selection_ || IsWholeColumns(selected_)) {
        int start = selection_ ? range_.col1 : 0;
        int last = 0;
        ColumnInfo info;
        while (!failed_ && NextColumnInfoRun(sheet.columns, start, last, info) && start <= range_.col2) {
            int end = std::min<int>(last, range_.col2);
            r_.Start();
            r_.U16(uint16_t(start - (selection_ ? range_.col1 : 0)));
            r_.U16(uint16_t(end - (selection_ ? range_.col1 : 0)));
            r_.I32(info.width);
            r_.U16(SavedStyle(info.style));
            r_.U16(info.flags);
            Emit(kRecColumns);
            start = last + 1;
        }
    }

    if (!selection_) {
        for (int32_t row = 0; row < sheet.rows.size && !failed_; ++row)
            if (RowRecord* rec = sheet.rows[row]) WriteRow(sheet, row, rec, -1);
    } else {
        // A styled column of the selection reaches every row of it, stored
        // or not.
        int styledColumn = -1;
        int lastRow = range_.row2;
        if (!IsWholeSheet(selected_)) {
            for (int c = range_.col2; c >= range_.col1; --c)
                if (ColumnStyleIndex(sheet.columns, c) > 0) {
                    styledColumn = c;
                    break;
                }
            if (styledColumn >= 0) lastRow = selected_.row2;
        }
        for (int row = range_.row1; row <= lastRow && !failed_; ++row) {
            RowRecord* rec = SheetRowRecord(sheet, row);
            if (rec || styledColumn >= 0) WriteRow(sheet, row, rec, styledColumn);
        }
    }

    if (!selection_ && sheet.filter.on) WriteFilter(sheet);
}

// One row record, when the row has anything to keep: cells, a styled column
// reaching it, its own height, style or flags.
void NativeWriter::WriteRow(const Worksheet& sheet, int row, RowRecord* rec, int styledColumn) {
    int lastUsed = rec ? SheetRowLastUsedColumn(sheet, row) : -1;
    int height = rec ? rec->height : sheet.defaultRowHeight;
    int style = rec ? rec->style : 0;
    uint16_t flags = rec ? rec->flags : 0;
    int first, end;
    if (!selection_) {
        end = lastUsed + 1;
        first = std::min<int>(rec->firstColumn, end);
    } else if (style > 0 || styledColumn >= 0) {
        // Cells that show a row or column style carry it themselves: the
        // receiving sheet has its own rows and columns.
        first = 0;
        end = RangeWidth(range_);
    } else {
        int last = std::min(lastUsed, int(range_.col2));
        first = 0;
        end = last >= range_.col1 ? last - range_.col1 + 1 : 0;
    }
    // A hidden row keeps its flag even when nothing else marks it.
    bool worth = end > first || styledColumn >= 0 || height != sheet.defaultRowHeight || style > 0 ||
                 (flags & (kRowHidden | kRowCustomHeight));
    if (!worth) return;
    if (rec) {
        if (style > 0) rec->flags |= kRowFlagStyled;
        else rec->flags &= uint16_t(~kRowFlagStyled);
        flags = rec->flags;
    }
    const bool rowFormat = !selection_ || SpansAllColumns(selected_);
    r_.Start();
    r_.U16(uint16_t(row - (selection_ ? range_.row1 : 0)));
    r_.U16(uint16_t(first));
    r_.U16(uint16_t(end));
    r_.U16(rowFormat ? uint16_t(height) : kNoRowFormat);
    r_.U16(uint16_t(flags | kRowFlagWritten));
    r_.U16(SavedStyle(style));
    const int base = selection_ ? range_.col1 : 0;
    for (int c = first; c < end; ++c) {
        // Looked up inline: a row writes every cell of it.
        const CellRecord* stored = SheetGetCell(sheet, base + c, row);
        CellRecord cell = stored ? *stored : CellRecord{};
        // A copied cell keeps the style it shows, wherever it came from.
        if (selection_ && cell.style < 0) {
            int shown = SheetCellStyle(sheet, base + c, row);
            if (shown > 0 || !cell.value.IsEmpty()) cell.style = int16_t(shown);
        }
        WriteSlot(cell);
    }
    Emit(kRecRow);
}

// Before the rows: the reader knows these cells' formulas when it meets
// their values. Rows and columns are those of the row records.
void NativeWriter::WriteAddedFunctionCells(const Worksheet& sheet) {
    if (addedPrograms_.empty()) return;
    const Pool& programs = session_.formulaPool;
    const int rowBase = selection_ ? range_.row1 : 0, columnBase = selection_ ? range_.col1 : 0;
    const int lastRow = std::min<int>(range_.row2, sheet.rows.size - 1);
    r_.Start();
    uint32_t entries = 0;
    for (int row = range_.row1; row <= lastRow && !failed_; ++row) {
        const RowRecord* rec = sheet.rows[row];
        if (!rec) continue;
        const int last = std::min<int>(rec->cells.size - 1, range_.col2);
        for (int c = std::max<int>(rec->firstColumn, range_.col1); c <= last; ++c) {
            const CellValue& v = rec->cells[c].value;
            const FormulaRec* formula = v.Type() == kValueFormula ? v.Formula() : nullptr;
            if (!CallsAddedFunction(formula)) continue;
            const uint32_t program = PoolSavedId(programs, int32_t(formula->program));
            if (program == kUnsaved) continue;
            r_.U16(uint16_t(row - rowBase));
            r_.U16(uint16_t(c - columnBase));
            r_.U32(program);
            // A record holds what fits in its largest data.
            if (++entries == kMaxRecordData / kAddedFunctionCellSize) {
                Emit(kRecAddedFunctionCells);
                r_.Start();
                entries = 0;
            }
        }
    }
    if (entries) Emit(kRecAddedFunctionCells);
}

void NativeWriter::WriteFilter(const Worksheet& sheet) {
    const AutoFilter& filter = sheet.filter;
    r_.Start();
    r_.I16(filter.range.row1);
    r_.I16(filter.range.col1);
    r_.I16(filter.range.row2);
    r_.I16(filter.range.col2);
    Emit(kRecFilterRange);
    for (int c = filter.range.col1; c <= filter.range.col2 && !failed_; ++c) {
        int i = c - filter.range.col1;
        if (!filter.criteria.InRange(i)) break;
        const FilterCriteria& f = filter.criteria[i];
        r_.Start();
        r_.I32(c);
        r_.U32(f.kind);
        r_.U32(f.count);
        r_.U32(f.top);
        r_.U32(f.comparison1);
        r_.U32(f.both);
        r_.U32(f.comparison2);
        r_.NulText(f.text1);
        r_.NulText(f.text2);
        // Files have always carried one more zero unit behind a second text.
        if (f.text2 && f.text2[0]) r_.U16(0);
        Emit(kRecFilterColumn);
    }
}

void NativeWriter::Run() {
    active_ = doc_.activeSheet;
    if (selection_ && !active_) {
        SetAppError(kErrClipboard);
        return;
    }
    FindAddedFunctionPrograms();
    if (!WriteHeaderAndPassword()) return;
    r_.Start();
    r_.U32(doc_.codePage);
    Emit(kRecCodePage);
    ChooseRange();

    // The saved indexes live in the items only for this save.
    PoolDetachFreeList(session_.stringPool);
    PoolDetachFreeList(session_.formulaPool);
    if (selection_) WritePoolsSelection();
    else WritePoolsWorkbook();
    WriteTables();
    if (selection_) WriteSheet(*active_);
    else
        for (int32_t i = 0; i < doc_.sheets.size && !failed_; ++i) WriteSheet(*doc_.sheets[i]);
    if (!selection_) {
        WriteSheetStates();
        if (doc_.date1904) {
            r_.Start();
            r_.U16(1);
            Emit(kRecDateSystem);
        }
        WriteNameScopes();
        r_.Start();
        CellValue index;
        index.SetInteger(active_ ? active_->index : 0);
        r_.Bytes(index.bytes, sizeof index.bytes);
        Emit(kRecActiveSheet);
    }
    PoolRebuildFreeList(session_.stringPool);
    PoolRebuildFreeList(session_.formulaPool);
    if (doc_.names)
        for (int32_t i = 0; i < doc_.names->size; ++i) (*doc_.names)[i].savedIndex = -1;
    Flush();
    if (failed_) return;

    // The end record; in an enciphered file it carries the MAC of everything
    // from the password record to its own header.
    auto* file = dynamic_cast<FileStream*>(&stream_);
    if (file && FileStreamEnciphered(*file)) {
        uint8_t header[kRecordHeaderSize];
        le::WriteU16(header, kRecEnd);
        le::WriteU16(header + 2, uint16_t(kMacSize));
        if (!stream_.Write(header, sizeof header)) return;
        uint8_t tag[kMacSize];
        FileStreamFinishMac(*file, tag);
        stream_.Write(tag, sizeof tag);
        return;
    }
    r_.Start();
    Emit(kRecEnd);
    Flush();
}

}  // namespace

void SaveNative(WorkbookDoc& doc, SaveContext& context) {
    if (!context.stream) return;
    NativeWriter writer(doc, context);
    writer.Run();
}
