// The Pocket Excel writer and reader.
#include "fileio/pxl/pxl.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/model/fileutil.h"
#include "engine/model/heap.h"
#include "engine/model/locale.h"
#include "engine/model/names.h"
#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "engine/model/sheet.h"
#include "engine/model/style.h"
#include "engine/edit/tasks.h"
#include "engine/formula/validate.h"
#include "engine/model/workbook.h"
#include "fileio/xls/biff.h"
#include "fileio/xls/biffwrite.h"
#include "fileio/native/native.h"
#include "fileio/streams/records.h"
#include "fileio/streams/stream.h"
#include "fileio/xls/tasksheet.h"
#include "fileio/streams/savetemp.h"
#include "platform/base/endian.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "engine/model/session.h"

namespace {

// Record type bytes. Each record is one type byte and then a body whose length the reader knows
// per type, so every case in PxlReader::Record must take exactly the bytes the writer emitted, or
// the next type byte is read from inside a body.
enum PxlRecord : uint8_t {
    kPxlBlank = 1,
    kPxlNumber = 3,
    kPxlLabel = 4,
    kPxlBoolErr = 5,
    kPxlFormula = 6,
    kPxlString = 7,
    kPxlRow = 8,
    kPxlBof = 9,
    kPxlEof = 10,
    kPxlName = 24,
    kPxlSelection = 29,
    kPxlFormat = 30,
    kPxlFilePass = 47,
    kPxlFont = 49,
    kPxlWindow1 = 61,
    kPxlWindow2 = 62,
    kPxlPane = 65,
    kPxlCodePage = 66,
    kPxlColInfo = 125,
    kPxlBoundSheet = 133,
    kPxlCountry = 140,
    kPxlScl = 160,
    kPxlXf = 224,
    // Read and passed over.
    kPxlSkip37 = 37,
    kPxlSkip85 = 85,
};

// Written in every BOF. The reader refuses any version below 0x100 with kErrPxl1File.
constexpr uint16_t kPxlVersion = 0x010E;
constexpr size_t kPxlFormulaRoom = 0xFFFF;  // a formula's tokens: their length is 16 bits
// FORMAT records are numbered from here; an XF names own format k as k + 232.
constexpr uint32_t kFirstFormatIndex = 233;
// With own format 1 written as 233, the first FORMAT record's number, XF and FORMAT numbering stay
// in step.
constexpr uint16_t kFormatBase = 232;
// File format numbers below this are looked up in kBuiltInFormats by PxlFormatIndex; higher ones
// go through the reader's format map.
constexpr uint32_t kBuiltInFormatCount = 230;
constexpr int kColorBase = 8;  // colour indexes are written less the 8 fixed colours
// Only indexes 0..55 after the base are written. Others become 0 for fonts and
// kAutomaticPatternColor for patterns.
constexpr int kPaletteColors = 56;
constexpr uint8_t kAutomaticPatternColor = 0xFF;
// Written per side in an XF: this value where the side has a border, kBorderAbsent where not. The
// reader uses only the presence bits.
constexpr uint8_t kBorderPresent = 56;
constexpr uint8_t kBorderAbsent = 248;
// Bit of WINDOW2's options byte that the reader requires, together with bit 1 of the next byte,
// before applying a PANE.
constexpr uint8_t kWindowFrozen = 0x08;

// Pocket Excel's built-in formats -> the workbook's built-in formats.
constexpr uint8_t kBuiltInFormats[kBuiltInFormatCount] = {
    0,  2,  2,  2,  2,  1,  1, 1,  1,  4, 4,  3,  3,  4,  4,  3,  3,  6,  6, 6,  8,  7,  7,  9,  9,  7,  14, 14, 10,
    11, 12, 13, 5,  5,  0,  0, 0,  0,  0, 15, 13, 13, 6,  6,  6,  6,  8,  6, 14, 14, 11, 6,  6,  8,  6,  6,  8,  7,
    7,  9,  9,  7,  14, 14, 6, 9,  6,  6, 7,  14, 14, 14, 4,  4,  3,  3,  4, 2,  3,  1,  6,  9,  8,  6,  6,  6,  11,
    13, 10, 12, 11, 10, 6,  6, 9,  8,  6, 14, 14, 7,  6,  6,  8,  6,  6,  8, 7,  7,  9,  9,  11, 13, 6,  6,  6,  6,
    6,  6,  10, 12, 8,  6,  6, 14, 14, 6, 6,  9,  6,  14, 14, 14, 14, 6,  6, 6,  6,  6,  11, 13, 10, 12, 8,  14, 14,
    14, 6,  7,  7,  7,  8,  8, 8,  9,  6, 6,  11, 13, 6,  7,  6,  8,  8,  7, 7,  8,  6,  8,  7,  7,  9,  7,  14, 6,
    6,  7,  7,  8,  9,  9,  7, 14, 14, 8, 6,  6,  10, 11, 10, 8,  6,  7,  7, 7,  14, 7,  7,  14, 14, 8,  7,  7,  7,
    7,  7,  7,  6,  6,  11, 0, 0,  8,  8, 9,  7,  8,  8,  11, 13, 10, 10, 6, 6,  4,  3,  4,  1,  2,  11, 0,
};

// ---- Writing --------------------------------------------------------------------

class PxlWriter {
public:
    // Writes one globals substream and then one worksheet substream per sheet. rec_ holds the
    // record being built from Start to Emit, and tokens_ is reused for each name's and formula's
    // tokens.
    PxlWriter(WorkbookDoc& doc, Stream& stream) : doc_(doc), stream_(stream) {}
    void Run();

private:
    // Every loop checks this, so a pending application error stops the writing. Emit also drops
    // records once one is pending.
    bool Ok() const { return AppErrorPending() == 0; }
    // The builder's size is the record length, so Start must come before each record's fields.
    void Emit(uint8_t type) {
        if (Ok()) StreamWriteByteRecord(stream_, type, uint32_t(rec_.Size()), rec_.Data());
    }
    // u8 or u16 count, then the UTF-16 units.
    void Text8(std::u16string_view text) {
        // The count is one byte, so longer text is cut, e.g. a 300-unit name keeps its first 255
        // units.
        text = text.substr(0, 255);
        rec_.U8(uint8_t(text.size()));
        Units(text);
    }
    void Text16(std::u16string_view text) {
        // The same rule with a u16 count: at most 65535 units.
        text = text.substr(0, 0xFFFF);
        rec_.U16(uint16_t(text.size()));
        Units(text);
    }
    void Units(std::u16string_view text) {
        for (char16_t c : text) rec_.U16(c);
    }
    // The body is the version and then the substream kind, the 4 bytes PxlReader::Bof takes.
    void Bof(uint16_t kind) {
        rec_.Start();
        rec_.U16(kPxlVersion);
        rec_.U16(kind);
        Emit(kPxlBof);
    }
    void Eof() {
        rec_.Start();
        Emit(kPxlEof);
    }
    void Names();
    void Fonts();
    void Xfs();
    void Sheet(Worksheet& sheet, bool tasks);
    void Cell(int column, int row, const CellRecord& cell, int style);
    // The common 5-byte head of cell records: row u16, column in one byte, style u16. The reader
    // takes these as the first 5 bytes of BLANK, NUMBER, BOOLERR, LABEL and FORMULA.
    void CellHead(int column, int row, int style) {
        rec_.Start();
        rec_.U16(uint16_t(row));
        rec_.U8(uint8_t(column));
        rec_.U16(uint16_t(style));
    }
    // The head followed by a u16 count and the units, which is what the reader's WithText(7, 5,
    // true) expects.
    void Label(int column, int row, std::u16string_view text, int style) {
        CellHead(column, row, style);
        Text16(text);
        Emit(kPxlLabel);
    }
    void Window(const Worksheet& sheet);

    WorkbookDoc& doc_;
    Stream& stream_;
    RecordBuilder rec_;
    std::vector<uint8_t> tokens_;
};

void PxlWriter::Run() {
    // The task sheet is written only when the workbook has tasks. Its BOUNDSHEET comes after those
    // of the real sheets, and its substream comes last.
    const bool tasks = doc_.tasks && HasWorkbookTasks(*doc_.tasks);
    Bof(kSubstreamGlobals);
    rec_.Start();
    rec_.U16(uint16_t(doc_.codePage));
    Emit(kPxlCodePage);
    rec_.Start();
    rec_.U16(1);
    rec_.U16(1);
    Emit(kPxlCountry);
    // Only the active sheet's zoom is written, and the reader gives this one value to every sheet.
    // Without an SCL record the reader keeps 100.
    const int zoom = doc_.activeSheet ? doc_.activeSheet->zoom : 100;
    if (zoom != 100) {
        rec_.Start();
        rec_.U16(uint16_t(zoom));
        rec_.U16(100);
        Emit(kPxlScl);
    }
    Names();
    // The active sheet's index goes at offset 2, where the reader takes it. With no active sheet,
    // 0 is written.
    rec_.Start();
    rec_.U16(31);
    rec_.U16(uint16_t(doc_.activeSheet ? doc_.activeSheet->index : 0));
    Emit(kPxlWindow1);
    Fonts();
    // Format 0 needs no record. Record k in this loop is own format k, which the reader numbers
    // 232 + k.
    for (int32_t i = 1; i < doc_.numberFormats.size && Ok(); ++i) {
        rec_.Start();
        Text8(NumberFormatToCode(doc_.numberFormats[i]));
        Emit(kPxlFormat);
    }
    Xfs();
    // The body is a zero byte and then a u8-counted name, read as WithText(2, 1, false).
    auto boundSheet = [&](const WCHAR* name) {
        rec_.Start();
        rec_.U8(0);
        Text8(name);
        Emit(kPxlBoundSheet);
    };
    // This order must match the order of the substreams written below, because the reader matches
    // each worksheet BOF to the BOUNDSHEET at the same position.
    for (int32_t i = 0; i < doc_.sheets.size; ++i) boundSheet(doc_.sheets[i]->name);
    if (tasks) boundSheet(kTaskSheetName);
    Eof();
    for (int32_t i = 0; i < doc_.sheets.size && Ok(); ++i) Sheet(*doc_.sheets[i], false);
    if (tasks && Ok()) {
        // The task sheet's substream is built on a temporary worksheet that is freed once it is
        // written.
        Worksheet* taskSheet = NewWorksheet(doc_);
        if (!taskSheet) return;
        Sheet(*taskSheet, true);
        DeleteWorksheet(taskSheet);
    }
}

// Each NAME has a byte that is 0 with a program and 1 without, a zero byte, the name length u8,
// the token length u16 and 0xFFFF, followed by the units and tokens. The reader takes 7 bytes and
// then 2n + m more.
void PxlWriter::Names() {
    if (!doc_.names) return;
    for (int32_t i = 0; i < doc_.names->size && Ok(); ++i) {
        const DefinedName& name = (*doc_.names)[i];
        NameTokensToWrite(*doc_.session, name, false, doc_.codePage, tokens_);
        // A null name is written as zero units, and the reader stores an empty name as _.
        std::u16string_view text = name.name ? name.name : u"";
        text = text.substr(0, 255);
        rec_.Start();
        rec_.U8(name.program ? 0 : 1);
        rec_.U8(0);
        rec_.U8(uint8_t(text.size()));
        rec_.U16(uint16_t(tokens_.size()));
        rec_.U16(0xFFFF);
        Units(text);
        rec_.Bytes(tokens_.data(), tokens_.size());
        Emit(kPxlName);
    }
}

void PxlWriter::Fonts() {
    for (int32_t i = 0; i < doc_.fonts.size && Ok(); ++i) {
        const FontRec& f = doc_.fonts[i];
        // Colours are written less the base, e.g. colour 10 is written as 2 and read back as 10.
        // Colour 5, below the base, is written as 0 and read back as 8.
        const int color = f.color - kColorBase;
        rec_.Start();
        rec_.U16(f.height);
        rec_.U16(f.attributes);
        rec_.U16(uint16_t(color >= 0 && color < kPaletteColors ? color : 0));  // automatic: 0
        rec_.U16(f.weight);
        rec_.U16(0);
        rec_.U8(f.underline);
        rec_.U8(f.pitchAndFamily);
        rec_.U8(f.charSet);
        rec_.U8(0);
        // The face length is capped at the array size, so a stored length larger than the buffer
        // is never read past it.
        Text8(std::u16string_view(f.face, std::min<size_t>(f.faceLength, std::size(f.face))));
        Emit(kPxlFont);
    }
}

void PxlWriter::Xfs() {
    for (int32_t i = 0; i < doc_.styles.size && Ok(); ++i) {
        const CellStyle& s = doc_.styles[i];
        const int format = StyleNumberFormat(s);
        // Presence bits are top 1, left 2, bottom 4 and right 8, the bits PxlReader::Xf tests.
        // Only presence is kept, so any border reads back as style 1.
        const bool borders[4] = {StyleTopBorder(s) != 0, StyleLeftBorder(s) != 0, StyleBottomBorder(s) != 0,
                                 StyleRightBorder(s) != 0};
        uint8_t present = 0;
        for (int b = 0; b < 4; ++b)
            if (borders[b]) present |= uint8_t(1 << b);
        const int pattern = StylePatternColor(s) - kColorBase;
        rec_.Start();
        rec_.U16(uint16_t(StyleFont(s)));
        // Format 0 stays 0, and own format k becomes k + 232, e.g. 1 becomes 233.
        rec_.U16(uint16_t(format == 0 ? 0 : format + kFormatBase));
        rec_.U32(0xFFFFFFFF);
        rec_.U8(uint8_t((StyleLocked(s) ? 2 : 0) | (StyleHidden(s) ? 4 : 0)));
        rec_.U8(0);
        // Horizontal alignment sits in bits 0–2, wrap in bit 3, and vertical alignment plus one in
        // bits 4–6. Vertical 2 is stored as 3, and the reader subtracts 1 again.
        rec_.U8(uint8_t(StyleHAlign(s) | (StyleWrap(s) ? 8 : 0) | (((StyleVAlign(s) + 1) & 7) << 4)));
        rec_.U8(present);
        rec_.U8(0xFF);
        rec_.U8(0);
        // The reader turns kAutomaticPatternColor, or any value past the palette, into pattern
        // colour 64 with pattern 0.
        rec_.U16(pattern >= 0 && pattern < kPaletteColors ? uint16_t(pattern) : kAutomaticPatternColor);
        for (bool b : borders) rec_.U8(b ? kBorderPresent : kBorderAbsent);
        rec_.U16(0);
        Emit(kPxlXf);
    }
}

// The substream holds column runs, then row records, then cells, then window state. After each
// run, start moves past it so NextColumnInfoRun resumes after it.
void PxlWriter::Sheet(Worksheet& sheet, bool tasks) {
    Bof(kSubstreamWorksheet);
    int start = 0, last = 0;
    ColumnInfo info;
    while (Ok() && NextColumnInfoRun(sheet.columns, start, last, info)) {
        rec_.Start();
        rec_.U16(uint16_t(start));
        rec_.U16(uint16_t(last));
        // Width is clamped into u16, and a negative column style is written as 0.
        rec_.U16(uint16_t(std::clamp(info.width, 0, 0xFFFF)));
        rec_.U16(uint16_t(std::max<int>(info.style, 0)));
        rec_.U8(uint8_t(info.flags & kColumnHidden));
        Emit(kPxlColInfo);
        start = last + 1;
    }
    // The last row holding a value is found once and given to RowWorthWriting for every row.
    const int lastValueRow = SheetLastValueRow(sheet, -1);
    for (int r = 0; r < sheet.rows.size && Ok(); ++r) {
        const RowRecord* row = sheet.rows[r];
        if (!row || !RowWorthWriting(sheet, *row, r, lastValueRow)) continue;
        rec_.Start();
        rec_.U16(uint16_t(r));
        rec_.U16(row->height);
        rec_.U16(row->flags);
        rec_.U16(uint16_t(std::max<int>(row->style, 0)));
        Emit(kPxlRow);
    }
    if (tasks) {
        // The task sheet holds only labels, each written with style 0.
        for (const TaskSheetLabel& l : TaskSheetLabels(doc_)) {
            if (!Ok()) break;
            Label(l.column, l.row, l.text, 0);
        }
    } else {
        for (int r = 0; r < sheet.rows.size && Ok(); ++r) {
            const RowRecord* row = sheet.rows[r];
            if (!row) continue;
            // Cells start at the row's first column, or 0 if that is negative. A negative style
            // from CellStyleToWrite means the cell is not written.
            for (int c = std::max<int>(row->firstColumn, 0); c < row->cells.size && Ok(); ++c) {
                const CellRecord& cell = row->cells[c];
                const int style = CellStyleToWrite(sheet, c, r, cell);
                if (style >= 0) Cell(c, r, cell, style);
            }
        }
    }
    Window(sheet);
    Eof();
}

// Writes one record for the cell by value type. Types not listed write nothing.
void PxlWriter::Cell(int column, int row, const CellRecord& cell, int style) {
    const CellValue& v = cell.value;
    switch (v.Type()) {
        case kValueEmpty:
            CellHead(column, row, style);
            Emit(kPxlBlank);
            break;
        case kValueBool:
        case kValueError:
            CellHead(column, row, style);
            // The value byte is followed by 1 for an error or 0 for a bool, the flag the reader's
            // 7-byte BOOLERR case tests.
            rec_.U8(uint8_t(v.Type() == kValueBool ? v.Bool() : v.ErrorCode()));
            rec_.U8(v.Type() == kValueError ? 1 : 0);
            Emit(kPxlBoolErr);
            break;
        case kValueText: {
            const WCHAR* text = ValueText(*doc_.session, v);
            Label(column, row, text ? text : u"", style);
            break;
        }
        // Dates and integers are written as plain doubles. The reader restores a date when the
        // cell's style has the date value kind.
        case kValueNumber:
        case kValueDate:
            CellHead(column, row, style);
            rec_.F64(v.Number());
            Emit(kPxlNumber);
            break;
        case kValueInteger:
            CellHead(column, row, style);
            rec_.F64(double(v.Integer()));
            Emit(kPxlNumber);
            break;
        case kValueFormula: {
            const FormulaRec* f = v.Formula();
            if (!f) break;
            const CellValue& result = f->result;
            // A formula Pocket Excel cannot express keeps its value: a
            // formula of its own would lose it on the next recalculation.
            if (!FormulaTokensToWrite(*doc_.session, *f, column, row, false, doc_.codePage, kPxlFormulaRoom, tokens_)) {
                // A cached result that is itself a formula is not written. This also limits the
                // recursion below to one level.
                if (result.Type() == kValueFormula) break;
                CellRecord value;
                value.value = result;
                Cell(column, row, value, style);
                break;
            }
            CellHead(column, row, style);
            const WCHAR* text = nullptr;
            // Fills the 8 bytes a number would take: kind, 0, value, 0, u16 0, and then 0xFFFF at
            // offset 6, the mark the reader tests to tell these apart from a double. Kind 0 is
            // text, 1 bool, 2 error, and 3 anything else, which the reader leaves empty.
            auto marked = [&](uint8_t kind, uint8_t value) {
                rec_.U8(kind);
                rec_.U8(0);
                rec_.U8(value);
                rec_.U8(0);
                rec_.U16(0);
                rec_.U16(0xFFFF);
            };
            switch (result.Type()) {
                case kValueNumber:
                case kValueDate: rec_.F64(result.Number()); break;
                case kValueInteger: rec_.F64(double(result.Integer())); break;
                case kValueBool: marked(1, result.Bool() ? 1 : 0); break;
                case kValueError: marked(2, uint8_t(result.ErrorCode())); break;
                // A text result writes kind 0 here. The text follows in a STRING record straight
                // after the FORMULA, which the reader attaches to this cell.
                case kValueText:
                    text = ValueText(*doc_.session, result);
                    if (!text) text = u"";
                    marked(0, 0);
                    break;
                default: marked(3, 0); break;
            }
            // This fills byte 13, then the token length goes at offset 14 and the tokens from 16,
            // as PxlReader::Formula reads them.
            rec_.U8(0);
            rec_.U16(uint16_t(tokens_.size()));
            rec_.Bytes(tokens_.data(), tokens_.size());
            Emit(kPxlFormula);
            if (text) {
                rec_.Start();
                Text16(text);
                Emit(kPxlString);
            }
            break;
        }
        default: break;
    }
}

// WINDOW2 holds the frozen top row, the left column and the frozen flags. SELECTION holds the
// range and the active cell. PANE is written only when something is frozen.
void PxlWriter::Window(const Worksheet& sheet) {
    const bool frozen = sheet.columnsFrozen || sheet.rowsFrozen;
    rec_.Start();
    rec_.U16(uint16_t(sheet.rowsFrozen ? sheet.firstFrozenRow : 0));
    rec_.U8(uint8_t(sheet.columnsFrozen ? sheet.firstFrozenColumn : 0));
    // The reader applies a PANE only when this bit and bit 1 of the next byte are both set, so
    // they are written together.
    rec_.U8(frozen ? kWindowFrozen : 0);
    rec_.U8(frozen ? 1 : 0);
    Emit(kPxlWindow2);
    const SheetSelection& sel = sheet.selection;
    rec_.Start();
    rec_.U16(uint16_t(sel.range.row1));
    rec_.U8(uint8_t(sel.range.col1));
    rec_.U16(uint16_t(sel.range.row2));
    rec_.U8(uint8_t(sel.range.col2));
    rec_.U16(sel.active.row);
    rec_.U8(uint8_t(sel.active.col));
    Emit(kPxlSelection);
    if (!frozen) return;
    rec_.Start();
    // The frozen column and row counts are written as last frozen + 1, then the same pair swapped,
    // then a byte: 0 for both frozen, 1 for columns only, 2 for rows only. The reader uses only
    // the first two words.
    rec_.U16(uint16_t(sheet.columnsFrozen ? sheet.lastFrozenColumn + 1 : 0));
    rec_.U16(uint16_t(sheet.rowsFrozen ? sheet.lastFrozenRow + 1 : 0));
    rec_.U16(uint16_t(sheet.rowsFrozen ? sheet.lastFrozenRow + 1 : 0));
    rec_.U16(uint16_t(sheet.columnsFrozen ? sheet.lastFrozenColumn + 1 : 0));
    rec_.U8(uint8_t(sheet.columnsFrozen && sheet.rowsFrozen ? 0 : sheet.columnsFrozen ? 1 : 2));
    Emit(kPxlPane);
}

// ---- Reading ------------------------------------------------------------------------

class PxlReader {
public:
    // Reads records until the EOF that closes the last bound sheet's substream, an error, or the
    // end of input. Globals records fill the code page, fonts, formats, styles, names and sheets,
    // and each worksheet BOF moves current_ to the next sheet. Names are translated at the first
    // worksheet BOF, or in Finish if none came.
    PxlReader(WorkbookDoc& doc, Stream& in) : doc_(doc), session_(*doc.session), in_(in) {}
    // The format map and the task sheet belong to the reader, and the task sheet is never added to
    // the workbook's sheets.
    ~PxlReader() {
        FormatMapClear(formats_);
        DeleteWorksheet(taskSheet_);
    }
    void Run();

private:
    bool Ok() const { return AppErrorPending() == 0; }
    // The next n bytes of data, or false (kErrFileRead) when the file ends first.
    bool Take(size_t n) {
        data_.resize(n);
        if (n == 0) return true;
        uint32_t got = in_.Read(data_.data(), uint32_t(n));
        if (got != n) {
            if (Ok()) SetAppError(kErrFileRead);
            return false;
        }
        return true;
    }
    // n more bytes behind those of Take.
    bool More(size_t n) {
        const size_t had = data_.size();
        data_.resize(had + n);
        if (n == 0) return true;
        uint32_t got = in_.Read(data_.data() + had, uint32_t(n));
        if (got != n) {
            if (Ok()) SetAppError(kErrFileRead);
            return false;
        }
        return true;
    }
    // Decodes n little-endian UTF-16 units starting at p.
    static std::u16string Units(const uint8_t* p, size_t n) {
        std::u16string s(n, u'\0');
        for (size_t i = 0; i < n; ++i) s[i] = char16_t(le::ReadU16(p + 2 * i));
        return s;
    }
    // Takes `fixed` bytes whose u8 (u16) count at `countAt` says how many
    // UTF-16 units follow; the text in text_.
    bool WithText(size_t fixed, size_t countAt, bool wide) {
        if (!Take(fixed)) return false;
        // e.g. LABEL is read as WithText(7, 5, true): a 5-byte cell head, the u16 count at 5 and
        // the text from byte 7, so 7 + 2n bytes in all.
        const size_t n = wide ? le::ReadU16(data_.data() + countAt) : data_[countAt];
        if (!More(2 * n)) return false;
        text_ = Units(data_.data() + fixed, n);
        return true;
    }

    bool Record(uint8_t type);
    void Bof();
    bool Eof();
    void Name();
    void Font();
    void Format();
    void Xf();
    void BoundSheet();
    void ColInfo();
    void Row();
    void Store(int row, int column, int style, const CellValue& value);
    // A style index not among the styles read so far becomes 0, so XF records must come before the
    // cells that use them.
    int Style(int style) const { return style >= 0 && style < doc_.styles.size ? style : 0; }
    void Formula();
    void StringResult();
    void Pane();
    void FinishNames();
    void Finish();

    WorkbookDoc& doc_;
    Session& session_;  // the workbook's: its pools take the file's texts and programs
    Stream& in_;
    std::vector<uint8_t> data_;
    std::u16string text_;
    FormatMap formats_;
    // The number the next FORMAT record gets. It is counted even for a record that gets no
    // mapping, so later numbers stay aligned with the writer's.
    uint32_t nextFormat_ = kFirstFormatIndex;
    int zoom_ = 100;
    int active_ = 0;
    // One entry per BOUNDSHEET position, holding the workbook sheet index, or -1 for the task
    // sheet or a sheet not added. Formulas and names resolve sheet references through it.
    BiffSheetRefs refs_;
    // One per BOUNDSHEET, in order: the sheet its substream fills (the task
    // sheet among them, null for one not kept).
    std::vector<Worksheet*> sheets_;
    Worksheet* taskSheet_ = nullptr;  // kept apart from the workbook
    // Counts the worksheet BOFs seen, so the nth one picks sheets_[n].
    size_t sheetBofs_ = 0;
    Worksheet* current_ = nullptr;
    bool namesDone_ = false;
    // Names are translated once the sheets their references name are known.
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> nameTokens_;
    TaskSheetState tasks_;
    // Per sheet.
    bool waiting_ = false;
    int waitingRow_ = 0, waitingColumn_ = 0;
    // Taken from WINDOW2 and needed by the PANE that follows it in the same substream.
    int windowTop_ = 0, windowLeft_ = 0;
    uint8_t windowOptions_ = 0, windowFrozen_ = 0;
};

void PxlReader::Run() {
    SharedErrorProgram(session_);
    // Default formats are added before any FORMAT record, so own formats are interned after them.
    AddDefaultNumberFormats(doc_);
    FormatMapClear(formats_);
    uint8_t type = 0;
    while (Ok()) {
        // If input ends before the EOF that Eof treats as final, reading ends with kErrFileRead.
        // With no BOUNDSHEET at all, this is the only way the loop ends.
        if (in_.Read(&type, 1) != 1) {
            if (Ok()) SetAppError(kErrFileRead);
            break;
        }
        if (!Record(type)) break;
    }
    // Finish runs even after an error, so names are still translated and the active sheet is still
    // set.
    Finish();
}

// One record; false when reading stops.
bool PxlReader::Record(uint8_t type) {
    switch (type) {
        case kPxlBof: Bof(); break;
        case kPxlEof: return Eof();
        case kPxlCodePage:
            // A code page not available here is ignored, and the workbook keeps its own.
            if (Take(2) && IsCodePageAvailable(le::ReadU16(data_.data()))) doc_.codePage = le::ReadU16(data_.data());
            break;
        // A password-protected file stops reading at once.
        case kPxlFilePass: SetAppError(kErrPasswordProtected); return false;
        case kPxlWindow1:
            if (Take(4)) active_ = le::ReadU16(data_.data() + 2);
            break;
        case kPxlScl:
            if (Take(4)) {
                const int num = le::ReadU16(data_.data()), den = le::ReadU16(data_.data() + 2);
                // Zoom percent is num × 100 / den, clamped to 25..200. For example, 3/2 gives 150,
                // and 3/1 gives 300, clamped to 200. A zero denominator keeps the earlier value.
                if (den) zoom_ = std::clamp(num * 100 / den, 25, 200);
            }
            break;
        case kPxlName: Name(); break;
        case kPxlFont: Font(); break;
        case kPxlFormat: Format(); break;
        case kPxlXf: Xf(); break;
        case kPxlBoundSheet: BoundSheet(); break;
        case kPxlColInfo: ColInfo(); break;
        case kPxlRow: Row(); break;
        case kPxlBlank:
            // The body is row u16, column u8 and style u16.
            if (Take(5)) Store(le::ReadU16(data_.data()), data_[2], le::ReadU16(data_.data() + 3), CellValue::Empty());
            break;
        case kPxlNumber:
            if (Take(13)) {
                const int style = Style(le::ReadU16(data_.data() + 3));
                CellValue v;
                const double d = le::ReadF64(data_.data() + 5);
                // The style decides between date and number, since the writer turned both into
                // doubles.
                if (StyleValueKind(doc_, style) == kValueDate) v.SetDate(d);
                else v.SetNumber(d);
                Store(le::ReadU16(data_.data()), data_[2], style, v);
            }
            break;
        case kPxlLabel:
            if (WithText(7, 5, true)) {
                const int row = le::ReadU16(data_.data()), column = data_[2];
                // The task sheet's labels go to the task reader, not into cells.
                if (current_ && current_ == taskSheet_) {
                    TaskSheetCell(doc_, tasks_, column, row, text_.c_str());
                } else {
                    CellValue v;
                    SetTextValue(session_, v, text_.c_str());
                    Store(row, column, le::ReadU16(data_.data() + 3), v);
                }
            }
            break;
        case kPxlBoolErr:
            if (Take(7)) {
                const uint8_t value = data_[5];
                Store(le::ReadU16(data_.data()), data_[2], le::ReadU16(data_.data() + 3),
                      data_[6] ? CellValue::MakeError(value) : CellValue::MakeBool(value != 0));
            }
            break;
        case kPxlFormula: Formula(); break;
        case kPxlString: StringResult(); break;
        case kPxlWindow2:
            if (Take(5)) {
                windowTop_ = le::ReadU16(data_.data());
                windowLeft_ = data_[2];
                windowOptions_ = data_[3];
                windowFrozen_ = data_[4];
            }
            break;
        case kPxlPane: Pane(); break;
        // These bodies are read and dropped so that the next type byte is found.
        case kPxlSkip37:
        case kPxlCountry: Take(4); break;
        case kPxlSkip85: Take(6); break;
        case kPxlSelection: Take(9); break;
        default: break;  // a type byte with no data
    }
    // Any step that set an application error ends reading here.
    return Ok();
}

void PxlReader::Bof() {
    if (!Take(4)) return;
    const uint16_t version = le::ReadU16(data_.data());
    if (version < 0x100) {
        SetAppError(kErrPxl1File);
        return;
    }
    // Only worksheet BOFs change state; the globals BOF only passes the version check.
    if (le::ReadU16(data_.data() + 2) != kSubstreamWorksheet) return;
    // By the first worksheet BOF, every BOUNDSHEET and NAME of the globals substream has been
    // read, so name references can be resolved.
    if (!namesDone_) FinishNames();
    const size_t n = sheetBofs_++;
    // A BOF beyond the BOUNDSHEETs gets a null sheet, and its records are read and dropped.
    current_ = n < sheets_.size() ? sheets_[n] : nullptr;
    TaskSheetFinish(doc_, tasks_);  // the task sheet read before this one keeps its last text
    // Cleared so that a STRING in a new sheet never attaches to the previous sheet's formula, and
    // so that window state never carries over.
    waiting_ = false;
    windowTop_ = windowLeft_ = 0;
    windowOptions_ = windowFrozen_ = 0;
}

// Reading goes on while worksheet substreams remain. With two BOUNDSHEETs, the globals EOF (0 < 2)
// and the first sheet's EOF (1 < 2) continue, and the second sheet's EOF (2 < 2) stops. With none,
// every EOF continues.
bool PxlReader::Eof() { return sheets_.empty() || sheetBofs_ < sheets_.size(); }

void PxlReader::Name() {
    if (!Take(7)) return;
    // Byte 2 is the name's length in units, and bytes 3–4 are the token length. The name starts at
    // byte 7, and the tokens are the last m bytes.
    const size_t n = data_[2];
    const size_t m = le::ReadU16(data_.data() + 3);
    if (!More(2 * n + m)) return;
    std::u16string name = Units(data_.data() + 7, n);
    DefinedName entry;
    // An empty name is stored as _.
    entry.name = StrDup(name.empty() ? u"_" : name.c_str());
    // On failure the entry is freed and kErrOutOfMemory is set.
    if (!entry.name || !NameArraySetAtGrow(*doc_.names, doc_.names->size, entry)) {
        FreeNameEntry(*doc_.session, entry);
        SetAppError(kErrOutOfMemory);
        return;
    }
    // A name without tokens gets no program. Tokens wait for FinishNames, keyed by the name's
    // index.
    if (m) nameTokens_.emplace_back(doc_.names->size - 1, std::vector<uint8_t>(data_.end() - m, data_.end()));
}

// Name programs may name sheets and other names: they are translated and
// checked once both are known. One that fails keeps its name alone.
void PxlReader::FinishNames() {
    namesDone_ = true;
    ProgramLimits limits;
    limits.kind = ProgramKind::Name;
    limits.nameCount = doc_.names->size;
    limits.session = &session_;
    for (auto& [index, tokens] : nameTokens_) {
        if (index >= doc_.names->size) continue;
        uint8_t* program =
            PtgsToCode(session_, CellPos{0, 0, 0}, tokens.data(), tokens.size(), kBiffPocket, doc_.codePage, &refs_);
        // A program that fails validation is freed, and the name is kept with a null program.
        if (program && !ValidateProgram(CodeBlobCode(program), CodeBlobLength(program), limits)) {
            FreeCodeBlob(session_, program);
            program = nullptr;
        }
        (*doc_.names)[index].program = program;
    }
    nameTokens_.clear();
}

void PxlReader::Font() {
    // The body is 14 fixed bytes, then the face length u8 at 14, then the units. Bytes 8–9 and 13
    // are not read.
    if (!WithText(15, 14, false)) return;
    const uint8_t* p = data_.data();
    FontRec f;
    InitFontRec(f);
    f.height = le::ReadU16(p);
    f.attributes = le::ReadU16(p + 2);
    // The index is capped at 55 and the base is added back, inverting the writer's subtraction.
    f.color = uint16_t(std::min<int>(le::ReadU16(p + 4), kPaletteColors - 1) + kColorBase);
    f.weight = le::ReadU16(p + 6);
    f.underline = p[10];
    f.pitchAndFamily = p[11];
    f.charSet = p[12];
    // The face is cut to one unit less than the array, so after the fill it stays zero-terminated.
    const size_t n = std::min<size_t>(text_.size(), std::size(f.face) - 1);
    std::fill(std::begin(f.face), std::end(f.face), 0);
    std::copy(text_.begin(), text_.begin() + ptrdiff_t(n), f.face);
    f.faceLength = uint8_t(n);
    // Fonts past kMaxFonts are dropped without error, after their bytes have been read.
    if (doc_.fonts.size >= kMaxFonts) return;
    if (!RecordArraySetAtGrow(doc_.fonts, doc_.fonts.size, f)) SetAppError(kErrOutOfMemory);
}

void PxlReader::Format() {
    if (!WithText(1, 0, false)) return;
    NumberFormatRec rec;
    CodeToNumberFormat(text_, rec);
    // Interning gives the workbook's index for the code. For example, the first FORMAT record is
    // file number 233 and maps to that index.
    const int32_t own = formats_.index.Intern(doc_.numberFormats, rec, -1);
    // Only a positive index that fits int16 is mapped, and only for file numbers that fit int16.
    if (own > 0 && own <= INT16_MAX && nextFormat_ <= INT16_MAX)
        FormatMapSet(formats_, int32_t(nextFormat_), int16_t(own));
    ++nextFormat_;
}

void PxlReader::Xf() {
    if (!Take(22)) return;
    const uint8_t* p = data_.data();
    CellStyle s;
    InitCellStyle(s);
    const uint16_t font = le::ReadU16(p);
    // A font index not yet read falls back to 0, so FONT records must precede XFs.
    s.w[2] = font < doc_.fonts.size ? font : 0;
    // The file's format number goes through PxlFormatIndex: the fixed table below 230, and the
    // format map otherwise.
    s.w[1] = uint16_t(PxlFormatIndex(formats_, le::ReadU16(p + 2)));
    SetStyleLocked(s, p[8] & 0x02);
    SetStyleHidden(s, p[8] & 0x04);
    const uint8_t align = p[10];
    SetStyleHAlign(s, align & 7);
    SetStyleWrap(s, align & 8);
    // The stored value is the alignment plus one, so 0 reads back as 0 after the clamp.
    SetStyleVAlign(s, std::max(((align >> 4) & 7) - 1, 0));
    const uint16_t pattern = le::ReadU16(p + 14);
    if (pattern < kPaletteColors) {
        SetStylePatternColor(s, pattern + kColorBase);
    } else {
        SetStylePatternColor(s, 64);
        SetStylePattern(s, 0);
    }
    const uint8_t borders = p[11];
    if (borders & 1) SetStyleTopBorder(s, 1);
    if (borders & 2) SetStyleLeftBorder(s, 1);
    if (borders & 4) SetStyleBottomBorder(s, 1);
    if (borders & 8) SetStyleRightBorder(s, 1);
    // Styles past kMaxStyles are dropped without error.
    if (doc_.styles.size >= kMaxStyles) return;
    if (!StyleArraySetAtGrow(doc_.styles, doc_.styles.size, s)) SetAppError(kErrOutOfMemory);
}

void PxlReader::BoundSheet() {
    if (!WithText(2, 1, false)) return;
    // Every BOUNDSHEET adds one refs_ entry, -1 until a workbook sheet is made for it, so
    // positions in refs_ and sheets_ line up.
    refs_.sheetIndex.push_back(-1);
    // Only the first sheet with the task sheet name becomes the task sheet. A later one is added
    // as an ordinary sheet.
    if (text_ == kTaskSheetName && !taskSheet_) {
        taskSheet_ = NewWorksheet(doc_);
        if (taskSheet_) taskSheet_->taskSheet = 1;
        sheets_.push_back(taskSheet_);
        return;
    }
    // A failed add leaves a null entry, so that substream's records are dropped.
    Worksheet* sheet = AddFileSheet(doc_, text_);
    if (sheet) refs_.sheetIndex.back() = sheet->index;
    sheets_.push_back(sheet);
}

void PxlReader::ColInfo() {
    if (!Take(9)) return;
    const uint8_t* p = data_.data();
    const int first = le::ReadU16(p);
    // The last column is clamped to the grid, and a run starting past it (first > last) is
    // skipped, as are runs for the task sheet. The style at offset 6 is not read.
    const int last = std::min<int>(le::ReadU16(p + 2), kLastColumn);
    if (!current_ || current_ == taskSheet_ || first > last) return;
    ColumnInfo info;
    InitColumnInfo(info);
    info.width = le::ReadU16(p + 4);
    info.flags = (p[8] & 1) ? kColumnHidden : 0;
    SetColumnsInfo(current_->columns, uint16_t(first), uint16_t(last), info);
}

void PxlReader::Row() {
    if (!Take(8)) return;
    const uint8_t* p = data_.data();
    const int row = le::ReadU16(p);
    // Rows past the grid and rows of the task sheet or of a dropped sheet are ignored.
    if (!current_ || current_ == taskSheet_ || row > kLastRow) return;
    RowRecord* rec = SheetGetRow(*current_, row);
    if (!rec) return;
    rec->height = le::ReadU16(p + 2);
    rec->flags = le::ReadU16(p + 4);
    rec->style = int16_t(Style(le::ReadU16(p + 6)));
}

// Takes ownership of the value. When the cell is not kept (no sheet, the task sheet, or a position
// past the grid), the value is released here.
void PxlReader::Store(int row, int column, int style, const CellValue& value) {
    CellRecord cell;
    cell.value = value;
    cell.style = int16_t(Style(style));
    if (!current_ || current_ == taskSheet_ || row > kLastRow || column > kLastColumn) {
        ReleaseValue(session_, cell.value, false);
        return;
    }
    SheetPutCell(*current_, column, row, cell, true);
}

void PxlReader::Formula() {
    // There are 16 fixed bytes: the 5-byte head, 8 result bytes, one byte, and the token length at
    // 14. The tokens follow and are read even when the cell is dropped, so the next record starts
    // in the right place.
    if (!Take(16)) return;
    const size_t m = le::ReadU16(data_.data() + 14);
    if (!More(m)) return;
    const uint8_t* p = data_.data();
    const int row = le::ReadU16(p), column = p[2];
    const int style = Style(le::ReadU16(p + 3));
    const uint8_t* result = p + 5;
    if (!current_ || current_ == taskSheet_ || row > kLastRow) return;
    const CellPos origin{int16_t(row), int16_t(column), int16_t(current_->index)};
    const uint32_t program =
        FormulaFromPtgs(session_, origin, p + 16, m, kBiffPocket, doc_.codePage, &refs_, doc_.names->size);
    FormulaRec* rec = EngineNew<FormulaRec>();
    if (!rec) {
        // Without a record the program goes back to the pool, unless it is the shared error
        // program.
        if (!IsSharedErrorProgram(session_, int32_t(program))) PoolRelease(session_.formulaPool, int32_t(program));
        SetAppError(kErrOutOfMemory);
        return;
    }
    rec->origin = origin;
    rec->program = program;
    // Cleared on every formula, so a STRING attaches only to the text-result formula right before
    // it.
    waiting_ = false;
    // 0xFFFF at result offset 6 marks a non-number. Kind byte 0 is text that comes in the next
    // STRING, 1 is bool, 2 is error, and anything else is left empty. Otherwise the 8 bytes are a
    // double.
    if (le::ReadU16(result + 6) == 0xFFFF) {
        switch (result[0]) {
            case 0:
                waiting_ = true;
                waitingRow_ = row;
                waitingColumn_ = column;
                break;
            case 1: rec->result.SetBool(result[2] != 0); break;
            case 2: rec->result.SetError(result[2]); break;
            default: break;  // empty
        }
    } else {
        const double d = le::ReadF64(result);
        if (StyleValueKind(doc_, style) == kValueDate) rec->result.SetDate(d);
        else rec->result.SetNumber(d);
    }
    CellValue v;
    v.SetFormula(rec);
    Store(row, column, style, v);
}

void PxlReader::StringResult() {
    // The body is always taken, so reading stays aligned even when no formula is waiting.
    if (!WithText(2, 0, true) || !waiting_) return;
    waiting_ = false;
    if (!current_) return;
    CellRecord* cell = SheetGetCell(*current_, waitingColumn_, waitingRow_);
    // The cell may have been dropped by Store, e.g. for a column past the grid, and then nothing
    // is set.
    if (!cell || cell->value.Type() != kValueFormula || !cell->value.Formula()) return;
    FormulaRec* rec = cell->value.Formula();
    // The old result is released before the text replaces it.
    ReleaseValue(session_, rec->result, false);
    SetTextValue(session_, rec->result, text_.c_str());
}

void PxlReader::Pane() {
    if (!Take(9)) return;
    // Applied only when WINDOW2 marked the sheet frozen, but the bytes are taken either way.
    if (!current_ || !(windowOptions_ & kWindowFrozen) || !(windowFrozen_ & 1)) return;
    Worksheet& sheet = *current_;
    const int x = le::ReadU16(data_.data()), y = le::ReadU16(data_.data() + 2);
    // x counts the frozen columns. For example, left column 0 and x = 3 freeze columns 0–2 and
    // move the view to column 3 at least. The last frozen column is never before the first and
    // stays below kLastColumn.
    if (x == 0) {
        sheet.columnsFrozen = 0;
    } else {
        const int first = std::min(windowLeft_, kLastColumn - 1);
        sheet.firstFrozenColumn = int16_t(first);
        sheet.lastFrozenColumn = int16_t(std::min(std::max(x - 1, first), kLastColumn - 1));
        sheet.columnsFrozen = 1;
        sheet.leftColumn = std::max(sheet.leftColumn, sheet.lastFrozenColumn + 1);
    }
    // y counts the frozen rows in the same way, starting from WINDOW2's top row and capped below
    // kLastRow.
    if (y == 0) {
        sheet.rowsFrozen = 0;
    } else {
        const int first = std::min(windowTop_, kLastRow - 1);
        sheet.firstFrozenRow = int16_t(first);
        sheet.lastFrozenRow = int16_t(std::min(std::max(y - 1, first), kLastRow - 1));
        sheet.rowsFrozen = 1;
        sheet.topRow = std::max(sheet.topRow, sheet.lastFrozenRow + 1);
    }
}

void PxlReader::Finish() {
    // Names are translated here when no worksheet BOF came.
    if (!namesDone_) FinishNames();
    TaskSheetFinish(doc_, tasks_);
    // The single SCL zoom applies to every sheet.
    for (int32_t i = 0; i < doc_.sheets.size; ++i) doc_.sheets[i]->zoom = zoom_;
    // Tables the rest of the program takes as present.
    if (doc_.styles.size == 0) {
        CellStyle s;
        InitCellStyle(s);
        // The default style is added as style 0 when no XF was read.
        if (!StyleArraySetAtGrow(doc_.styles, 0, s)) SetAppError(kErrOutOfMemory);
    }
    // An active index past the sheets falls back to sheet 0.
    if (doc_.sheets.size > 0)
        WorkbookSetActiveSheet(doc_, WorkbookSheet(doc_, active_ < doc_.sheets.size ? active_ : 0));
}

}  // namespace

// Maps a file format number to a workbook format index: below 230 through the fixed table, and
// otherwise through the map that Format filled, returning FormatMapGet's answer as it is.
int32_t PxlFormatIndex(const FormatMap& map, uint32_t index) {
    if (index < kBuiltInFormatCount) return kBuiltInFormats[index];
    return FormatMapGet(map, int32_t(index));
}

// A context with no stream does nothing.
void SavePxl(WorkbookDoc& doc, SaveContext& context) {
    if (!context.stream) return;
    PxlWriter writer(doc, *context.stream);
    writer.Run();
}

// A context with no stream reads nothing.
void LoadPxl(WorkbookDoc& doc, LoadContext& context) {
    if (!context.stream) return;
    PxlReader reader(doc, *context.stream);
    reader.Run();
}

// Passes the writer's token room and the same false flag that Cell gives FormulaTokensToWrite.
// first is passed on unchanged.
int32_t PxlFormulasAsValues(const WorkbookDoc& doc, std::vector<CellPos>* first) {
    return FormulasWrittenAsValues(doc, false, kPxlFormulaRoom, first);
}

void WorkbookSavePxl(WorkbookDoc& doc, const WCHAR* path) {
    // Flush runs after SavePxl, so the last gathered records are passed to the file before the
    // callback returns.
    SaveFileReplacing(path, [&](FileStream& file) {
        // Pocket Excel records are small: they reach the file in large blocks.
        GatheringStream stream(file);
        SaveContext context;
        context.stream = &stream;
        SavePxl(doc, context);
        stream.Flush();
    });
}

void WorkbookOpenPxl(WorkbookDoc& doc, const WCHAR* path) {
    // LoadFromFile supplies the context whose stream LoadPxl reads.
    LoadFromFile(path, [&](LoadContext& context) { LoadPxl(doc, context); });
}
