// The Excel writer. Records are built one at a time in a RecordBuilder and
// written with one stream write each; the OleStreamWriter below gathers them
// into 64 KB blocks for the compound file's stream.
#include "fileio/xls/xlswrite.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/formula/namedefs.h"
#include "engine/formula/recalc.h"
#include "engine/model/sheet.h"
#include "engine/model/style.h"
#include "engine/edit/tasks.h"
#include "engine/model/workbook.h"
#include "fileio/xls/biff.h"
#include "fileio/xls/biffwrite.h"
#include "fileio/native/native.h"
#include "fileio/streams/records.h"
#include "fileio/streams/stream.h"
#include "fileio/xls/tasksheet.h"
#include "fileio/streams/savetemp.h"
#include "platform/storage/storage.h"

namespace {

// Record type numbers of the BIFF records this writer emits; each Emit call passes one of them as
// the record's type.
enum XlsRecord : uint16_t {
    kRecFormula = 0x0006,
    kRecEof = 0x000A,
    kRecProtect = 0x0012,
    kRecPassword = 0x0013,
    kRecExternCount = 0x0016,
    kRecExternSheet = 0x0017,
    kRecName = 0x0018,
    kRecWindowProtect = 0x0019,
    kRecSelection = 0x001D,
    kRecDateMode = 0x0022,
    kRecFont = 0x0031,
    kRecWindow1 = 0x003D,
    kRecPane = 0x0041,
    kRecCodePage = 0x0042,
    kRecDefColWidth = 0x0055,
    kRecWriteAccess = 0x005C,
    kRecColInfo = 0x007D,
    kRecBoundSheet = 0x0085,
    kRecCountry = 0x008C,
    kRecScl = 0x00A0,
    kRecXf = 0x00E0,
    kRecDimensions = 0x0200,
    kRecBlank = 0x0201,
    kRecNumber = 0x0203,
    kRecLabel = 0x0204,
    kRecBoolErr = 0x0205,
    kRecString = 0x0207,
    kRecRow = 0x0208,
    kRecIndex = 0x020B,
    kRecDefaultRowHeight = 0x0225,
    kRecWindow2 = 0x023E,
    kRecStyle = 0x0293,
    kRecFormat = 0x041E,
    kRecBof = 0x0809,
};

// Every BOF, for the globals and for each sheet, carries this version word, so the whole stream is
// written as BIFF5, which WorkbookSaveXls stores in a "Book" stream.
constexpr uint16_t kBiff5Version = 0x0500;
constexpr uint16_t kBuild = 0x113D;
constexpr uint16_t kYear = 0x07CA;

// XF protection words: a style XF (parent none, style flag, locked), and the
// default cell XF (parent XF 0, locked).
constexpr uint16_t kStyleXfProtection = 0xFFF5;
constexpr uint16_t kCellXfProtection = 0x0001;
constexpr uint16_t kDefaultPatternColors = 0x20C0;  // foreground 64, background 65
// The fallback XF table has 16 fixed XFs, 15 style XFs then one cell XF at index 15, so own style
// n (n ≥ 1) lands at XF n + 15: style 1 becomes XF 16, the first XF written after the fixed ones.
constexpr int kFixedXfs = 16;
constexpr int kFixedXfOffset = 15;

// A BIFF5 record holds at most this much data; longer texts are cut to fit.
constexpr size_t kBiff5RecordData = 2080;
// The room for a formula's tokens: the record less its cell, value and options.
constexpr size_t kFormulaTokenRoom = kBiff5RecordData - 22;
// Rows go in blocks of 32: INDEX reserves one u32 per block, and Cells writes a block's ROW
// records before that block's cells. For example, 70 rows make 3 blocks.
constexpr size_t kRowBlock = 32;

// Own built-in formats -> Excel's built-in indexes.
constexpr uint16_t kBuiltInExcelFormats[] = {0, 1, 2, 5, 7, 10, 14, 15, 16, 17, 18, 20, 19, 21, 22, 49};
// Own formats from 16 upward take Excel indexes past the built-in ones: own 16 becomes 160, own 20
// becomes 164, capped at 0xFFFF.
constexpr int32_t kFirstCustomFormat = 16;
constexpr uint16_t kCustomFormatBase = 144;

// Writes a whole workbook in one pass, the globals substream and then one substream per sheet.
// rec_ is reused for every record: Start, then its fields, then Emit. Xfs sets xfOffset_, so it
// has to run before anything calls Xf.
class XlsWriter {
public:
    XlsWriter(WorkbookDoc& doc, Stream& stream) : doc_(doc), stream_(stream) {}
    void Run();

private:
    // The result is true when the builder wrote the record; otherwise Failed records kErrFileWrite
    // unless an error is already pending. Most callers ignore the result and check Ok in their
    // loops instead.
    bool Emit(uint16_t type) { return rec_.Emit(stream_, type) || Failed(); }
    bool Failed() {
        // A record too large for its length field is a write that cannot be done.
        if (!AppErrorPending()) SetAppError(kErrFileWrite);
        return false;
    }
    // True while no application error is pending; the loops stop at the first failure.
    bool Ok() const { return AppErrorPending() == 0; }
    UINT CodePage() const { return doc_.codePage; }
    // A number as the file holds it: dates in the workbook's date system.
    double FileDate(const CellValue& v) const {
        // Only date values shift, and only when the workbook uses the 1904 system; plain numbers
        // and integers stay as they are.
        return v.Type() == kValueDate && doc_.date1904 ? v.Number() - k1904DateOffset : v.Number();
    }
    void Bof(uint16_t kind);
    void ByteString(std::u16string_view text);
    void ByteString16(std::u16string_view text, size_t room);
    void ExternSheets();
    void Names();
    void Fonts();
    void Formats();
    void Xfs();
    void Styles();
    void StyleXf(const CellStyle& s, uint16_t protection);
    // Style 0 or a negative style always maps to XF 0; any other style adds the offset that Xfs
    // chose, 0 for an Excel-made table and 15 for the fallback.
    uint16_t Xf(int style) const { return style <= 0 ? 0 : uint16_t(style + xfOffset_); }

    void Sheet(Worksheet& sheet, bool tasks);
    void Cells(Worksheet& sheet);
    void Cell(int column, int row, const CellRecord& cell, int style);
    void Value(int column, int row, const CellValue& v, uint16_t xf);
    void Label(int column, int row, std::u16string_view text, uint16_t xf);
    void Window(const Worksheet& sheet);

    WorkbookDoc& doc_;
    Stream& stream_;
    RecordBuilder rec_;
    // Scratch space for the tokens of one name or one formula, overwritten on each use.
    std::vector<uint8_t> tokens_;
    int xfOffset_ = kFixedXfOffset;
};

// BOF holds four u16 fields: the BIFF5 version, the substream kind, then the fixed build and year
// words.
void XlsWriter::Bof(uint16_t kind) {
    rec_.Start();
    rec_.U16(kBiff5Version);
    rec_.U16(kind);
    rec_.U16(kBuild);
    rec_.U16(kYear);
    Emit(kRecBof);
}

// u8 byte count and the bytes in the code page.
void XlsWriter::ByteString(std::u16string_view text) {
    // The text is converted to the workbook's code page and cut at 255 bytes, not characters, so
    // the count fits its u8.
    std::string bytes = WideToMb(text, CodePage());
    if (bytes.size() > 255) bytes.resize(255);
    rec_.U8(uint8_t(bytes.size()));
    rec_.Bytes(bytes.data(), bytes.size());
}

// u16 byte count and the bytes, at most `room` of them.
void XlsWriter::ByteString16(std::u16string_view text, size_t room) {
    // Callers choose room so the record stays within kBiff5RecordData: Label passes 2072, which
    // leaves space for row, column, XF and count, and STRING passes 2078, which leaves space for
    // the count alone.
    std::string bytes = WideToMb(text, CodePage());
    if (bytes.size() > room) bytes.resize(room);
    rec_.U16(uint16_t(bytes.size()));
    rec_.Bytes(bytes.data(), bytes.size());
}

void XlsWriter::Run() {
    // The extra task sheet is written only when the document has a task list and HasWorkbookTasks
    // finds tasks in it.
    const bool tasks = doc_.tasks && HasWorkbookTasks(*doc_.tasks);
    Bof(kSubstreamGlobals);
    // WRITEACCESS is a zero length byte followed by 31 spaces, 32 bytes in all.
    rec_.Start();
    rec_.U8(0);
    for (int i = 0; i < 31; ++i) rec_.U8(' ');
    Emit(kRecWriteAccess);
    // The same code page is used by ByteString for every text the writer converts.
    rec_.Start();
    rec_.U16(uint16_t(doc_.codePage));
    Emit(kRecCodePage);
    // EXTERNSHEETs come before NAMEs because a name's sheet field counts from 1 through these
    // entries.
    ExternSheets();
    Names();
    rec_.Start();
    rec_.U16(0);
    Emit(kRecWindowProtect);
    rec_.Start();
    rec_.U16(doc_.protectedFlag ? 1 : 0);
    Emit(kRecProtect);
    rec_.Start();
    rec_.U16(0);
    Emit(kRecPassword);

    // WINDOW1: the sixth word is the index of the active sheet, 0 when none is active; the other
    // words are written as fixed values.
    rec_.Start();
    rec_.U16(360);
    rec_.U16(120);
    rec_.U16(11280);
    rec_.U16(6225);
    rec_.U16(0x0038);
    rec_.U16(uint16_t(doc_.activeSheet ? doc_.activeSheet->index : 0));
    rec_.U16(0);
    rec_.U16(1);
    rec_.U16(600);
    Emit(kRecWindow1);
    rec_.Start();
    rec_.U16(doc_.date1904 ? 1 : 0);
    Emit(kRecDateMode);
    // Fonts and formats come before the XFs, which refer to them by index, and STYLE records come
    // after the XFs they point at.
    Fonts();
    Formats();
    Xfs();
    Styles();

    // BOUNDSHEETs, their sheet positions to be filled in once known.
    std::vector<uint32_t> bound;
    // The stream position is captured before the record starts, so the u32 placeholder, the first
    // field after the header, can be patched later with the sheet's real offset.
    auto boundSheet = [&](const WCHAR* name, uint8_t visibility) {
        bound.push_back(stream_.position);
        rec_.Start();
        rec_.U32(0);
        rec_.U16(visibility);  // a worksheet, visible (0), hidden (1) or very hidden (2)
        ByteString(name);
        Emit(kRecBoundSheet);
    };
    // BOUNDSHEETs follow the document's sheet order, and the task sheet, always visible, comes
    // last, matching the order of the loop below.
    for (int32_t i = 0; i < doc_.sheets.size; ++i) boundSheet(doc_.sheets[i]->name, doc_.sheets[i]->visibility);
    if (tasks) boundSheet(kTaskSheetName, kSheetVisible);
    rec_.Start();
    Emit(kRecEof);
    // No sheet is written after a failure in the globals, because the offsets to patch would point
    // at nothing.
    if (!Ok()) return;

    Worksheet* taskSheet = nullptr;
    // The task sheet is a temporary worksheet that exists only while it is written; if it cannot
    // be created, nothing after the globals is written.
    if (tasks && !(taskSheet = NewWorksheet(doc_))) return;
    // For each BOUNDSHEET, the sheet's start position is taken, its substream is written, and that
    // position is written into the placeholder. A sheet that begins at byte 5000 gets 5000 in its
    // BOUNDSHEET. Entries past the document's sheets are the task sheet.
    for (size_t i = 0; i < bound.size() && Ok(); ++i) {
        const uint32_t at = stream_.position;
        Worksheet* sheet = int32_t(i) < doc_.sheets.size ? doc_.sheets[int32_t(i)] : taskSheet;
        Sheet(*sheet, sheet == taskSheet);
        uint8_t position[4];
        le::WriteU32(position, at);
        if (Ok()) StreamWriteAt(stream_, bound[i] + kRecordHeaderSize, position, 4);
    }
    // Runs whether or not the loop stopped early, so the temporary task sheet is released on every
    // path through the loop.
    DeleteWorksheet(taskSheet);
}

// EXTERNCOUNT, then one EXTERNSHEET per document sheet. It is written in the globals and again in
// each sheet's substream. The task sheet has no entry, since the count is doc_.sheets.size.
void XlsWriter::ExternSheets() {
    rec_.Start();
    rec_.U16(uint16_t(doc_.sheets.size));
    Emit(kRecExternCount);
    for (int32_t i = 0; i < doc_.sheets.size; ++i) {
        std::string bytes = WideToMb(doc_.sheets[i]->name, CodePage());
        if (bytes.size() > 255) bytes.resize(255);
        rec_.Start();
        rec_.U8(uint8_t(bytes.size()));
        rec_.U8(3);  // a sheet of this workbook
        rec_.Bytes(bytes.data(), bytes.size());
        Emit(kRecExternSheet);
    }
}

// One NAME for every defined name, in table order (formulas call them by
// place), then the print area of each sheet that no built-in Print_Area
// name of that sheet carries. A name of one sheet names it twice: its
// EXTERNSHEET and its BOUNDSHEET, both counted from 1.
void XlsWriter::Names() {
    // Marks each sheet whose print area has already been written through a table name, so the
    // second loop adds only the ones still missing.
    std::vector<bool> areaWritten(size_t(doc_.sheets.size), false);
    // Builds one NAME: the program is turned into file tokens in tokens_ through a temporary
    // DefinedName that holds only the program, and the name text is cut at 255 bytes.
    auto name = [&](const std::u16string& text, int32_t scope, const uint8_t* program) {
        std::string bytes = WideToMb(text, CodePage());
        if (bytes.size() > 255) bytes.resize(255);
        DefinedName entry;
        entry.program = const_cast<uint8_t*>(program);
        NameTokensToWrite(*doc_.session, entry, true, CodePage(), tokens_);
        // Workbook scope (-1) gives 0; sheet scope 2 gives 3. The same value goes into both sheet
        // fields.
        const uint16_t sheet = scope >= 0 ? uint16_t(scope + 1) : 0;
        rec_.Start();
        // A one-character name below 0x20 is a built-in name code, such as kPrintAreaCode, and
        // gets option 0x0020; any other name gets 0.
        rec_.U16(text.size() == 1 && text[0] < 0x20 ? 0x0020 : 0);  // built-in names
        rec_.U8(0);
        rec_.U8(uint8_t(bytes.size()));
        rec_.U16(uint16_t(tokens_.size()));
        rec_.U16(sheet);
        rec_.U16(sheet);
        for (int k = 0; k < 4; ++k) rec_.U8(0);
        rec_.Bytes(bytes.data(), bytes.size());
        rec_.Bytes(tokens_.data(), tokens_.size());
        Emit(kRecName);
    };
    for (int32_t i = 0; doc_.names && i < doc_.names->size && Ok(); ++i) {
        const DefinedName& n = (*doc_.names)[i];
        const std::u16string text = n.name ? n.name : u"";
        // For a table's built-in print-area name, the sheet's current print area from
        // PrintAreaProgram replaces the stored program. The blob is freed once the record is
        // built.
        uint8_t* area = IsBuiltInName(n, kPrintAreaCode) ? PrintAreaProgram(doc_, n.sheet) : nullptr;
        if (area) areaWritten[size_t(n.sheet)] = true;
        name(text, n.sheet, area ? area : n.program);
        FreeCodeBlob(area);
    }
    // Sheets whose print area no table name carried get a built-in print-area NAME here. A null
    // program from PrintAreaProgram means the sheet has none, and no record is written.
    for (int32_t i = 0; i < doc_.sheets.size && Ok(); ++i) {
        uint8_t* area = areaWritten[size_t(i)] ? nullptr : PrintAreaProgram(doc_, i);
        if (area) name(std::u16string(1, kPrintAreaCode), i, area);
        FreeCodeBlob(area);
    }
}

void XlsWriter::Fonts() {
    for (int32_t i = 0; i < doc_.fonts.size && Ok(); ++i) {
        if (i == 4) continue;  // Excel has no font 4: our fifth font has no place
        const FontRec& f = doc_.fonts[i];
        rec_.Start();
        rec_.U16(f.height);
        rec_.U16(f.attributes);
        rec_.U16(f.color);
        rec_.U16(f.weight);
        rec_.U16(0);
        rec_.U8(f.underline);
        rec_.U8(f.pitchAndFamily);
        rec_.U8(f.charSet);
        rec_.U8(f.reserved);
        // The face length is clamped to the face array, so a bad faceLength never reads past it.
        ByteString(std::u16string_view(f.face, std::min<size_t>(f.faceLength, std::size(f.face))));
        Emit(kRecFont);
    }
}

void XlsWriter::Formats() {
    for (int32_t i = 0; i < doc_.numberFormats.size && Ok(); ++i) {
        // Excel's own 0, 1, 2, 10 and 49 say what ours 0, 1, 2, 5 and 15 say.
        if (i <= 2 || i == 5 || i == 15) continue;
        rec_.Start();
        // Every other own format gets its Excel index, for example own 3 becomes 5 and own 16
        // becomes 160, the index that the XFs' format fields also use.
        rec_.U16(XlsFormatIndex(i));
        ByteString(NumberFormatToCode(doc_.numberFormats[i]));
        Emit(kRecFormat);
    }
}

void XlsWriter::StyleXf(const CellStyle& s, uint16_t protection) {
    // The font index is written as it stands. The number format is mapped through XlsFormatIndex,
    // and a format outside the table falls back to 0. The protection word comes from the caller.
    const int font = StyleFont(s);
    const int format = StyleNumberFormat(s);
    rec_.Start();
    rec_.U16(uint16_t(font));
    rec_.U16(format < doc_.numberFormats.size ? XlsFormatIndex(format) : 0);
    rec_.U16(protection);
    rec_.U16(s.w[7]);
    uint16_t colors = s.w[4];
    // With no background colour, bits 7 to 13 are set to 64 and the low 7 bits are kept: colours
    // 0x1234 becomes 0x2034.
    if (StyleBackgroundColor(s) == 0) colors = uint16_t((colors & 0x007F) | (64 << 7));
    rec_.U16(colors);
    // A border colour means nothing without its line: written as 0.
    uint16_t bottom = s.w[5], sides = s.w[0], sideColors = s.w[6];
    // Each mask clears only the colour bits of a side without a line: 0xFF80 clears the left
    // colour (bits 0 to 6), and 0xC07F clears the right colour (bits 7 to 13).
    if (StyleBottomBorder(s) == 0) bottom &= 0x01FF;
    if (StyleTopBorder(s) == 0) sides &= 0x01FF;
    if (StyleLeftBorder(s) == 0) sideColors &= 0xFF80;
    if (StyleRightBorder(s) == 0) sideColors &= 0xC07F;
    rec_.U16(bottom);
    rec_.U16(sides);
    rec_.U16(sideColors);
    Emit(kRecXf);
}

void XlsWriter::Xfs() {
    const StyleTable& styles = doc_.styles;
    // A table of more than 15 styles whose style 14 carries the style-XF protection word is
    // written as it stands, XF i for style i, with the first XF forced to a style XF.
    if (styles.size > 15 && styles[14].w[3] == kStyleXfProtection) {
        // The workbook came from Excel with its standard style XFs.
        xfOffset_ = 0;
        for (int32_t i = 0; i < styles.size && Ok(); ++i)
            StyleXf(styles[i], i == 0 ? kStyleXfProtection : styles[i].w[3]);
        return;
    }
    xfOffset_ = kFixedXfOffset;
    // Fallback: 15 style XFs and one cell XF. XFs 1 and 2 use font 1, XFs 3 and 4 use font 2, and
    // the rest use font 0.
    for (int i = 0; i < kFixedXfs && Ok(); ++i) {
        const bool cellXf = i == kFixedXfs - 1;
        rec_.Start();
        rec_.U16(uint16_t(i == 1 || i == 2 ? 1 : i == 3 || i == 4 ? 2 : 0));
        rec_.U16(0);
        rec_.U16(cellXf ? kCellXfProtection : kStyleXfProtection);
        rec_.U16(i == 0 || cellXf ? 0x0020 : 0xF420);
        rec_.U16(kDefaultPatternColors);
        rec_.U16(0);
        rec_.U16(0);
        rec_.U16(0);
        Emit(kRecXf);
    }
    // The document's styles from 1 onward follow at XF 16; style 0 is not written here, since Xf
    // maps it to XF 0.
    for (int32_t i = 1; i < styles.size && Ok(); ++i) StyleXf(styles[i], styles[i].w[3]);
}

void XlsWriter::Styles() {
    // XF | built-in, built-in style, outline level.
    static constexpr uint16_t kStyles[][2] = {{16, 3}, {17, 6}, {18, 4}, {19, 7}, {0, 0}, {20, 5}};
    // Each entry's XF is ORed with 0x8000 to mark the style as built-in. The STYLEs point at XFs
    // 16 to 20 and 0, whichever table Xfs wrote.
    for (const auto& s : kStyles) {
        rec_.Start();
        rec_.U16(uint16_t(s[0] | 0x8000));
        rec_.U8(uint8_t(s[1]));
        rec_.U8(0xFF);
        Emit(kRecStyle);
    }
}

// ---- Sheets -----------------------------------------------------------------------

void XlsWriter::Sheet(Worksheet& sheet, bool tasks) {
    // INDEX holds a reserved u32, first row 0, the row count and a reserved u32, then one zero u32
    // per 32-row block. For example, 70 rows give 3 block entries.
    Bof(kSubstreamWorksheet);
    rec_.Start();
    rec_.U32(0);
    rec_.U16(0);
    rec_.U16(uint16_t(sheet.rows.size));
    rec_.U32(0);
    for (int32_t b = 0; b < (sheet.rows.size + int32_t(kRowBlock) - 1) / int32_t(kRowBlock); ++b) rec_.U32(0);
    Emit(kRecIndex);
    rec_.Start();
    rec_.U16(sheet.defaultRowFlags);
    rec_.U16(sheet.defaultRowHeight);
    Emit(kRecDefaultRowHeight);
    rec_.Start();
    // The two country codes are written in reverse order of the array: element 1 first, then
    // element 0.
    rec_.U16(sheet.countryCodes[1]);
    rec_.U16(sheet.countryCodes[0]);
    Emit(kRecCountry);
    if (sheet.protectedFlag) {
        rec_.Start();
        rec_.U16(1);
        Emit(kRecProtect);
    }
    // Each sheet substream repeats the workbook's EXTERNSHEET list.
    ExternSheets();
    rec_.Start();
    rec_.U16(8);
    Emit(kRecDefColWidth);
    int start = 0, last = 0;
    ColumnInfo info;
    // NextColumnInfoRun yields runs of columns that share one ColumnInfo, and start then moves
    // past the run. The width is clamped to fit a u16.
    while (Ok() && NextColumnInfoRun(sheet.columns, start, last, info)) {
        rec_.Start();
        rec_.U16(uint16_t(start));
        rec_.U16(uint16_t(last));
        rec_.U16(uint16_t(std::clamp(info.width, 0, 0xFFFF)));
        rec_.U16(Xf(info.style));
        rec_.U16(info.flags);
        rec_.U16(0);
        Emit(kRecColInfo);
        start = last + 1;
    }
    rec_.Start();
    rec_.U16(0);
    // DIMENSIONS holds one past the last row and column with a value: a last value at row 9,
    // column 3 gives 10 and 4.
    rec_.U16(uint16_t(SheetLastValueRow(sheet, -1) + 1));
    rec_.U16(0);
    rec_.U16(uint16_t(SheetLastValueColumn(sheet) + 1));
    rec_.U16(0);
    Emit(kRecDimensions);
    // The task sheet holds only the labels from TaskSheetLabels, all with XF 0; none of its own
    // rows are written.
    if (tasks) {
        for (const TaskSheetLabel& l : TaskSheetLabels(doc_)) {
            if (!Ok()) break;
            Label(l.column, l.row, l.text, 0);
        }
    } else {
        Cells(sheet);
    }
    Window(sheet);
    rec_.Start();
    Emit(kRecEof);
}

void XlsWriter::Cells(Worksheet& sheet) {
    // Works one 32-row block at a time: first a ROW record for each row worth writing, then the
    // cells of exactly those rows, which written keeps.
    const int lastValueRow = SheetLastValueRow(sheet, -1);
    const int rows = sheet.rows.size;
    std::vector<int> written;
    for (int block = 0; block < rows && Ok(); block += int(kRowBlock)) {
        written.clear();
        for (int r = block; r < std::min(rows, block + int(kRowBlock)); ++r) {
            RowRecord* row = sheet.rows[r];
            if (!row || !RowWorthWriting(sheet, *row, r, lastValueRow)) continue;
            written.push_back(r);
            // This changes the document's own row: bit 0x80 ends up set exactly when the row has a
            // style.
            if (row->style > 0) row->flags |= 0x80;
            else row->flags &= uint16_t(~0x80);
            rec_.Start();
            rec_.U16(uint16_t(r));
            rec_.U16(uint16_t(std::max<int>(row->firstColumn, 0)));
            // The row's last used column plus one: cells up to column 7 give 8.
            rec_.U16(uint16_t(RowPrevUsedColumn(row, row->cells.size) + 1));
            rec_.U16(row->height);
            rec_.U16(0);
            rec_.U16(0);
            // 0x100 is added only in the record; the row's stored flags keep it out.
            rec_.U16(uint16_t(row->flags | 0x100));
            rec_.U16(Xf(row->style) & 0x0FFF);
            Emit(kRecRow);
        }
        for (int r : written) {
            const RowRecord* row = sheet.rows[r];
            for (int c = std::max<int>(row->firstColumn, 0); c < row->cells.size && Ok(); ++c) {
                const CellRecord& cell = row->cells[c];
                // A negative style from CellStyleToWrite means the cell is not written.
                const int style = CellStyleToWrite(sheet, c, r, cell);
                if (style >= 0) Cell(c, r, cell, style);
            }
        }
    }
}

void XlsWriter::Label(int column, int row, std::u16string_view text, uint16_t xf) {
    rec_.Start();
    rec_.U16(uint16_t(row));
    rec_.U16(uint16_t(column));
    rec_.U16(xf);
    ByteString16(text, kBiff5RecordData - 8);
    Emit(kRecLabel);
}

void XlsWriter::Cell(int column, int row, const CellRecord& cell, int style) {
    const CellValue& v = cell.value;
    const uint16_t xf = Xf(style);
    // Plain values go straight to Value; only formula cells go further here.
    if (v.Type() != kValueFormula) {
        Value(column, row, v, xf);
        return;
    }
    const FormulaRec* f = v.Formula();
    // A formula cell without its formula record writes nothing.
    if (!f) return;
    // A formula BIFF cannot express keeps its value: a formula of its own
    // would lose it on the next recalculation.
    if (!FormulaTokensToWrite(*doc_.session, *f, column, row, true, CodePage(), kFormulaTokenRoom, tokens_)) {
        Value(column, row, f->result, xf);
        return;
    }
    const CellValue& result = f->result;
    rec_.Start();
    rec_.U16(uint16_t(row));
    rec_.U16(uint16_t(column));
    rec_.U16(xf);
    std::u16string text;
    bool textResult = false;
    // The 8-byte result field: numbers and dates as a double (dates shifted by FileDate), integers
    // converted to double. Bool and error results put type 1 or 2 in the first byte, the value in
    // the third and 0xFFFF in the last two. Text puts zeros and 0xFFFF, with the text following in
    // a STRING record.
    switch (result.Type()) {
        case kValueNumber:
        case kValueDate: rec_.F64(FileDate(result)); break;
        case kValueInteger: rec_.F64(double(result.Integer())); break;
        case kValueBool:
        case kValueError:
            rec_.U8(result.Type() == kValueBool ? 1 : 2);
            rec_.U8(0);
            rec_.U8(uint8_t(result.Type() == kValueBool ? result.Bool() : result.ErrorCode()));
            rec_.U8(0);
            rec_.U16(0);
            rec_.U16(0xFFFF);
            break;
        case kValueText: {
            const WCHAR* t = ValueText(*doc_.session, result);
            text = t ? t : u"";
            textResult = true;
            rec_.U8(0);
            for (int k = 0; k < 5; ++k) rec_.U8(0);
            rec_.U16(0xFFFF);
            break;
        }
        default: rec_.F64(0); break;  // not calculated yet: Excel has no empty result
    }
    // Options 0, then four zero bytes, then the token count and the tokens built by
    // FormulaTokensToWrite.
    rec_.U16(0);  // options
    rec_.U32(0);
    rec_.U16(uint16_t(tokens_.size()));
    rec_.Bytes(tokens_.data(), tokens_.size());
    Emit(kRecFormula);
    // The STRING record goes directly after its FORMULA, with room for everything but its u16
    // count.
    if (textResult) {
        rec_.Start();
        ByteString16(text, kBiff5RecordData - 2);
        Emit(kRecString);
    }
}

// A cell of a plain value (a formula's result written as one included).
void XlsWriter::Value(int column, int row, const CellValue& v, uint16_t xf) {
    // Every BLANK, BOOLERR and NUMBER begins with row, column and XF; LABEL builds the same head
    // itself.
    auto head = [&] {
        rec_.Start();
        rec_.U16(uint16_t(row));
        rec_.U16(uint16_t(column));
        rec_.U16(xf);
    };
    switch (v.Type()) {
        case kValueEmpty:
            head();
            Emit(kRecBlank);
            break;
        case kValueBool:
        case kValueError:
            head();
            // BOOLERR holds the value byte, then 1 for an error or 0 for a bool.
            rec_.U8(uint8_t(v.Type() == kValueBool ? v.Bool() : v.ErrorCode()));
            rec_.U8(v.Type() == kValueError ? 1 : 0);
            Emit(kRecBoolErr);
            break;
        case kValueText: {
            const WCHAR* text = ValueText(*doc_.session, v);
            // A text value that ValueText cannot give is written as an empty label, so the cell
            // and its XF still appear.
            Label(column, row, text ? text : u"", xf);
            break;
        }
        case kValueNumber:
        case kValueDate:
        case kValueInteger:
            head();
            rec_.F64(v.Type() == kValueInteger ? double(v.Integer()) : FileDate(v));
            Emit(kRecNumber);
            break;
        default: break;  // references and the like are never cell contents
    }
}

void XlsWriter::Window(const Worksheet& sheet) {
    // WINDOW2 options start at 0x00A0. Gridlines, headers and zeros each add a bit, the active
    // sheet adds 0x600 and frozen panes add 0x108. The top row and left column are the first
    // frozen ones when frozen, otherwise the scroll position.
    const bool frozen = sheet.columnsFrozen || sheet.rowsFrozen;
    uint16_t options = 0x00A0;
    if (sheet.showGridlines) options |= 0x02;
    if (sheet.showHeaders) options |= 0x04;
    if (sheet.showZeros) options |= 0x10;
    if (&sheet == doc_.activeSheet) options |= 0x600;
    if (frozen) options |= 0x108;
    rec_.Start();
    rec_.U16(options);
    rec_.U16(uint16_t(sheet.rowsFrozen ? sheet.firstFrozenRow : sheet.topRow));
    rec_.U16(uint16_t(sheet.columnsFrozen ? sheet.firstFrozenColumn : sheet.leftColumn));
    rec_.U32(0);
    Emit(kRecWindow2);

    const SheetSelection& sel = sheet.selection;
    rec_.Start();
    // SELECTION is written for pane 3 with the active cell, its column cut to 8 bits, and one
    // range taken from sel.range.
    rec_.U8(3);
    rec_.U16(sel.active.row);
    rec_.U16(uint16_t(sel.active.col & 0xFF));
    rec_.U16(0);
    rec_.U16(1);
    rec_.U16(uint16_t(sel.range.row1));
    rec_.U16(uint16_t(sel.range.row2));
    rec_.U8(uint8_t(sel.range.col1));
    rec_.U8(uint8_t(sel.range.col2));
    Emit(kRecSelection);

    rec_.Start();
    // SCL holds the zoom over 100, so a zoom of 75 is stored as 75/100.
    rec_.U16(uint16_t(sheet.zoom));
    rec_.U16(100);
    Emit(kRecScl);

    // PANE only for frozen sheets. It holds the counts of frozen columns and rows (columns 0 to 1
    // give 2), then the first row and column past the frozen ones, and the active pane: 0 when
    // both are frozen, 1 for columns only, 2 for rows only.
    if (!frozen) return;
    rec_.Start();
    rec_.U16(uint16_t(sheet.columnsFrozen ? sheet.lastFrozenColumn - sheet.firstFrozenColumn + 1 : 0));
    rec_.U16(uint16_t(sheet.rowsFrozen ? sheet.lastFrozenRow - sheet.firstFrozenRow + 1 : 0));
    rec_.U16(uint16_t(sheet.rowsFrozen ? sheet.lastFrozenRow + 1 : 0));
    rec_.U16(uint16_t(sheet.columnsFrozen ? sheet.lastFrozenColumn + 1 : 0));
    rec_.U8(uint8_t(sheet.columnsFrozen && sheet.rowsFrozen ? 0 : sheet.columnsFrozen ? 1 : 2));
    rec_.U8(0);
    Emit(kRecPane);
}

}  // namespace

// Negative formats give 0. Formats 0 to 15 go through the table (5 gives 10, 15 gives 49); higher
// ones add 144.
uint16_t XlsFormatIndex(int32_t ownFormat) {
    if (ownFormat < 0) return 0;
    if (ownFormat < kFirstCustomFormat) return kBuiltInExcelFormats[ownFormat];
    return uint16_t(std::min<int32_t>(ownFormat + kCustomFormatBase, 0xFFFF));
}

// Counts the formula cells that Cell would write as values, with the same settings and token room,
// and fills first with positions when it is given.
int32_t XlsFormulasAsValues(const WorkbookDoc& doc, std::vector<CellPos>* first) {
    return FormulasWrittenAsValues(doc, true, kFormulaTokenRoom, first);
}

// Without a stream nothing is written and no error is set.
void SaveXls(WorkbookDoc& doc, SaveContext& context) {
    if (!context.stream) return;
    XlsWriter writer(doc, *context.stream);
    writer.Run();
}

// The workbook is saved to a temporary file through SaveThroughTemporary: a transacted compound
// file with one "Book" stream that the OleStreamWriter fills in blocks. Commit runs only when no
// error is pending; a full medium gives kErrDiskFull and any other failure kErrFileWrite.
void WorkbookSaveXls(WorkbookDoc& doc, const WCHAR* path) {
    SaveThroughTemporary(path, kErrFileOpen, false, [&](const WCHAR* temporary) {
        const DWORD mode = STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_DENY_WRITE | STGM_READWRITE;
        IStorage* storage = nullptr;
        HRESULT hr = StgCreateDocfile(temporary, mode, 0, &storage);
        IStream* stream = nullptr;
        if (SUCCEEDED(hr))
            hr = storage->CreateStream(u"Book", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &stream);
        // When the storage opens but the stream does not, the storage is released; there is no
        // stream to release.
        if (FAILED(hr)) {
            if (storage) storage->Release();
            SetAppError(kErrFileOpen);
            return;
        }
        OleStreamWriter writer;
        OleStreamWriterInit(writer, stream);
        SaveContext context;
        context.stream = &writer;
        SaveXls(doc, context);
        // The last partial block is flushed before the commit decides whether anything is kept.
        OleStreamWriterFlush(writer);
        if (!AppErrorPending()) {
            hr = storage->Commit(STGC_ONLYIFCURRENT);
            if (FAILED(hr)) SetAppError(hr == STG_E_MEDIUMFULL ? kErrDiskFull : kErrFileWrite);
        }
        stream->Release();
        storage->Release();
        // The writer is ended only after the stream and storage have been released.
        OleStreamWriterTerm(writer);
    });
}
