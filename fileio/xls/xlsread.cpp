// The Excel reader. One pass over the records of the workbook stream: the
// globals (sheets, fonts, formats, styles, names, shared strings), then each
// worksheet's substream in the order the sheets were announced.
#include "fileio/xls/xlsread.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/model/fileutil.h"
#include "engine/model/heap.h"
#include "engine/model/locale.h"
#include "engine/model/names.h"
#include "engine/model/pool.h"
#include "engine/formula/namedefs.h"
#include "engine/formula/recalc.h"
#include "engine/model/sheet.h"
#include "engine/model/style.h"
#include "engine/formula/validate.h"
#include "engine/model/workbook.h"
#include "fileio/xls/biff.h"
#include "fileio/xls/tasksheet.h"
#include "platform/base/codepage.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/storage/storage.h"
#include "engine/model/session.h"

namespace {

// Record types.
enum XlsRecord : uint16_t {
    kRecFormula = 0x0006,
    kRecEof = 0x000A,
    kRecProtect = 0x0012,
    kRecExternSheet = 0x0017,
    kRecName = 0x0018,
    kRecSelection = 0x001D,
    kRecDateMode = 0x0022,
    kRecFilePass = 0x002F,
    kRecFont = 0x0031,
    kRecContinue = 0x003C,
    kRecPane = 0x0041,
    kRecCodePage = 0x0042,
    kRecColInfo = 0x007D,
    kRecBoundSheet = 0x0085,
    kRecScl = 0x00A0,
    kRecMulRk = 0x00BD,
    kRecMulBlank = 0x00BE,
    kRecRString = 0x00D6,
    kRecXf = 0x00E0,
    kRecSst = 0x00FC,
    kRecLabelSst = 0x00FD,
    kRecSupBook = 0x01AE,
    kRecBlank = 0x0201,
    kRecNumber = 0x0203,
    kRecLabel = 0x0204,
    kRecBoolErr = 0x0205,
    kRecFormula3 = 0x0206,
    kRecString = 0x0207,
    kRecRow = 0x0208,
    kRecDimensions = 0x0200,
    kRecRk = 0x027E,
    kRecWindow2 = 0x023E,
    kRecFormula4 = 0x0406,
    kRecFormat = 0x041E,
    kRecShrFmla = 0x04BC,
    kRecBof = 0x0809,
    // The BIFF2 forms of a few cell records, still met in later files.
    kRecBlank2 = 0x0001,
    kRecBoolErr2 = 0x0005,
    kRecString2 = 0x0007,
};

constexpr uint16_t kSheetTypeMask = 0x0F00;   // BOUNDSHEET options: 0 worksheet
constexpr uint16_t kSheetStateMask = 0x0003;  // 0 visible, 1 hidden, 2 very hidden

// Cell texts are kept as long as a cell holds them.
constexpr size_t kCellTextMax = kCellTextLimit;
constexpr double k1904Offset = 1462.0;

uint32_t CellKey(int row, int col) { return (uint32_t(row) << 8) | uint32_t(col); }

// A shared formula of the sheet being read, found through its host cell
// (the cell that ptgExp tokens name).
struct SharedFormula {
    int row1, row2, col1, col2;
    uint32_t program;  // one reference held until the sheet ends
};

// Data that runs on from a record into the CONTINUE records behind it. A
// BIFF8 string whose characters cross into the next record goes on there
// behind a new option byte; everything else simply runs on.
class ContinuedRecord {
public:
    void Add(const uint8_t* data, size_t n) {
        if (n) parts_.emplace_back(data, data + n);
    }
    bool Byte(uint8_t& b) {
        while (part_ < parts_.size() && pos_ >= parts_[part_].size()) {
            ++part_;
            pos_ = 0;
        }
        if (part_ >= parts_.size()) return false;
        b = parts_[part_][pos_++];
        return true;
    }
    bool U16(uint32_t& v) {
        uint8_t a, b;
        if (!Byte(a) || !Byte(b)) return false;
        v = a | (uint32_t(b) << 8);
        return true;
    }
    bool U32(uint32_t& v) {
        uint32_t lo, hi;
        if (!U16(lo) || !U16(hi)) return false;
        v = lo | (hi << 16);
        return true;
    }
    bool Skip(uint64_t n) {
        while (n > 0 && part_ < parts_.size()) {
            size_t here = size_t(std::min<uint64_t>(n, parts_[part_].size() - std::min(pos_, parts_[part_].size())));
            pos_ += here;
            n -= here;
            if (n > 0) {
                ++part_;
                pos_ = 0;
            }
        }
        return n == 0;
    }
    // A BIFF8 string with its u16 count; characters beyond `keep` are read
    // and dropped.
    // whole, when given, receives the text's length before it was cut.
    bool String(std::u16string& text, size_t keep, uint32_t* whole = nullptr) {
        uint32_t chars = 0, runs = 0, extension = 0;
        uint8_t flags = 0;
        if (!U16(chars) || !Byte(flags)) return false;
        if (whole) *whole = chars;
        if ((flags & 0x08) && !U16(runs)) return false;
        if ((flags & 0x04) && !U32(extension)) return false;
        text.clear();
        for (uint32_t c = 0; c < chars; ++c) {
            // The characters go on in the next record, behind a new option
            // byte; a record may hold nothing but that byte, and several such
            // may follow one another.
            while (part_ < parts_.size() && pos_ >= parts_[part_].size()) {
                ++part_;
                pos_ = 0;
                if (!Byte(flags)) return false;
            }
            uint32_t ch = 0;
            if (flags & 0x01) {
                if (!U16(ch)) return false;
            } else {
                uint8_t b = 0;
                if (!Byte(b)) return false;
                ch = b;
            }
            if (text.size() < keep) text += char16_t(ch);
        }
        // Characters that end with a record: continuations of nothing but
        // their option byte may still follow.
        while (part_ + 1 < parts_.size() && pos_ >= parts_[part_].size() && parts_[part_ + 1].size() == 1) {
            ++part_;
            pos_ = 1;
        }
        return Skip(uint64_t(runs) * 4) && Skip(extension);
    }

private:
    std::vector<std::vector<uint8_t>> parts_;
    size_t part_ = 0;
    size_t pos_ = 0;
};

class XlsReader {
public:
    XlsReader(WorkbookDoc& doc, XlsByteSource& source, int version, XlsReadNotes& notes)
        : doc_(doc), session_(*doc.session), source_(source), version_(version), notes_(notes) {}
    ~XlsReader() {
        FormatMapClear(formats_);
        // The table's own references: strings no cell took go now.
        for (int32_t id : sstIds_) PoolRelease(session_.stringPool, id);
    }

    void Run();

private:
    // ---- Records -----------------------------------------------------------

    // Reads the next record into buf_; false at the end of the stream or on
    // an error. A short read is the end of the data.
    bool Next() {
        if (replay_) {
            replay_ = false;
            return true;
        }
        uint8_t header[4];
        if (!Pull(header, 4)) return Truncated();
        type_ = le::ReadU16(header);
        length_ = le::ReadU16(header + 2);
        static_assert(sizeof header == 4);
        assert(length_ < buf_.size());  // buf_ holds the longest record a u16 can declare
        if (length_ && !Pull(buf_.data(), length_)) return Truncated();
        return AppErrorPending() == 0;
    }
    // n bytes of the stream, taken from a large read-ahead: one source read
    // per record would cost more than the record.
    bool Pull(uint8_t* to, size_t n) {
        while (n > 0) {
            assert(aheadPos_ <= aheadEnd_ && aheadEnd_ <= ahead_.size());
            if (aheadPos_ == aheadEnd_) {
                aheadPos_ = 0;
                aheadEnd_ = source_.Read(ahead_.data(), uint32_t(ahead_.size()));
                if (aheadEnd_ == 0) return false;
            }
            const size_t here = std::min(n, aheadEnd_ - aheadPos_);
            std::memcpy(to, ahead_.data() + aheadPos_, here);
            aheadPos_ += here;
            to += here;
            n -= here;
        }
        return true;
    }
    bool Truncated() {
        SetAppError(kErrNotExcelFile);
        return false;
    }
    BiffCursor Record() const { return BiffCursor(buf_.data(), length_); }
    bool Biff8() const { return version_ == kBiff8; }
    UINT CodePage() const { return doc_.codePage; }

    // ---- Globals -----------------------------------------------------------

    void Globals();
    void BoundSheet();
    bool NoteDropped();
    void Font();
    void Xf();
    void Format();
    void Name();
    void ExternSheet();
    void Sst();
    ContinuedRecord TakeContinued(size_t from);
    void SkipSubstream();
    void FinishNames();
    void MarkNamesCalling(std::vector<int32_t> marked);

    // ---- Worksheets --------------------------------------------------------

    void Sheet(Worksheet* sheet);
    void TaskRecord();
    void SheetRecord(Worksheet& sheet);
    void Store(Worksheet& sheet, int row, int col, int xf, const CellValue& value, bool track = true);
    bool InGrid(int row, int col);
    // length: the text's length in the file, before it was cut.
    void NoteText(size_t length) {
        if (length > kCellTextLimit) ++notes_.cutTexts;
        else if (length > kEditableTextMax) ++notes_.longTexts;
    }
    void KeepUntranslatedAsValues(Worksheet& sheet);
    CellValue NumberValue(double v, int xf) const;
    int Style(int xf) const { return xf >= 0 && xf < doc_.styles.size ? xf : 0; }
    void Formula(Worksheet& sheet);
    void SharedFormulaRecord(Worksheet& sheet);
    void StringRecord(Worksheet& sheet);
    void Window2(Worksheet& sheet);
    void Selection(Worksheet& sheet);
    void Pane(Worksheet& sheet);
    void ColInfo(Worksheet& sheet);
    void Row(Worksheet& sheet);
    void Dimensions(Worksheet& sheet);
    bool CellText(BiffCursor& in, std::u16string& out, size_t* whole = nullptr);
    FormulaRec* NewFormula(const CellPos& origin, uint32_t program);
    uint32_t WithReference(uint32_t program) const {
        if (!IsSharedErrorProgram(session_, int32_t(program))) PoolAddRef(session_.formulaPool, int32_t(program));
        return program;
    }
    void EndSheet(Worksheet* sheet);
    // The shared formula hosted at `host`, or null. The cells of a block
    // name the same host column after column: the last one found for each
    // column is kept at hand.
    const SharedFormula* FindShared(uint32_t host) {
        auto& [key, found] = lastShared_[host & 0xFF];
        if (found && key == host) return found;
        auto it = shared_.find(host);
        if (it == shared_.end()) return nullptr;
        key = host;
        found = &it->second;  // map nodes stay where they are until the sheet ends
        return found;
    }

    WorkbookDoc& doc_;
    Session& session_;  // the workbook's: its pools take the file's texts and programs
    XlsByteSource& source_;
    int version_;
    XlsReadNotes& notes_;
    std::vector<uint8_t> buf_ = std::vector<uint8_t>(0x10000);
    std::vector<uint8_t> ahead_ = std::vector<uint8_t>(0x40000);  // the stream's next bytes
    size_t aheadPos_ = 0, aheadEnd_ = 0;
    uint16_t type_ = 0;
    uint16_t length_ = 0;
    bool replay_ = false;  // buf_ holds a record read ahead: Next() returns it again

    FormatMap formats_;
    BiffSheetRefs sheetRefs_;
    ColumnPrograms columnPrograms_;
    std::vector<int32_t> supBooks_;     // 1 for a book that is this workbook
    std::vector<int32_t> sstIds_;       // SST index -> StringPool id (one reference held)
    std::vector<uint32_t> sstLengths_;  // SST index -> its text's length
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> nameTokens_;  // name index, its tokens
    std::vector<std::pair<int32_t, uint16_t>> nameSheets_;              // name index, its sheet field
    bool date1904_ = false;
    bool firstXf_ = true;
    int32_t activeSheet_ = 0;

    // Worksheets announced, in order: the workbook's sheet, or null for the
    // task sheet.
    std::vector<Worksheet*> announced_;
    size_t sheetsRead_ = 0;
    bool anyAnnounced_ = false;
    Worksheet* taskSheet_ = nullptr;
    TaskSheetState tasks_;

    // Per worksheet.
    int sheetIndex_ = 0;
    int depth_ = 0;
    bool waitingString_ = false;
    int waitingRow_ = 0, waitingCol_ = 0;
    int lastFormulaRow_ = -1, lastFormulaCol_ = -1;
    uint16_t window2Options_ = 0x00A0;
    int window2TopRow_ = 0;
    std::unordered_map<uint32_t, SharedFormula> shared_;                       // by host cell
    std::pair<uint32_t, const SharedFormula*> lastShared_[kColumnCount] = {};  // by host column
    std::unordered_map<uint32_t, std::vector<uint32_t>> waitingShared_;        // host cell -> cells
    std::vector<uint32_t> untranslated_;  // cells given the shared error program, by CellKey
};

void XlsReader::Run() {
    if (!Next()) return;
    if (type_ != kRecBof || length_ < 4 || le::ReadU16(buf_.data() + 2) != kSubstreamGlobals) {
        SetAppError(kErrNotExcelFile);
        return;
    }
    // The BOF's own version decides over the stream's name: some writers put
    // a BIFF8 stream under "Book".
    uint16_t bofVersion = le::ReadU16(buf_.data());
    if (bofVersion == 0x0600) version_ = kBiff8;
    else if (bofVersion == 0x0500) version_ = kBiff5;
    SharedErrorProgram(session_);
    AddDefaultNumberFormats(doc_);
    StartExcelFormatMap(formats_);
    Globals();
    FinishNames();
    TaskSheetFinish(doc_, tasks_);
    if (taskSheet_) DeleteWorksheet(taskSheet_);
    taskSheet_ = nullptr;
    if (AppErrorPending() == kErrFileRead) {
        ClearAppError();
        SetAppError(kErrNotExcelFile);
    }
    if (AppErrorPending()) return;
    if (doc_.sheets.size == 0) {
        SetAppError(kErrNotExcelFile);
        return;
    }
    // Tables the rest of the program takes as present.
    if (doc_.styles.size == 0) {
        CellStyle s;
        InitCellStyle(s);
        StyleArraySetAtGrow(doc_.styles, 0, s);
    }
    WorkbookSetActiveSheet(doc_, WorkbookSheet(doc_, activeSheet_ < doc_.sheets.size ? activeSheet_ : 0));
    ShowActiveSheet(doc_);
}

void XlsReader::Globals() {
    bool namesDone = false;
    while (!anyAnnounced_ || sheetsRead_ < announced_.size()) {
        if (!Next()) return;
        BiffCursor in = Record();
        switch (type_) {
            case kRecBof: {
                uint16_t kind = length_ >= 4 ? le::ReadU16(buf_.data() + 2) : 0;
                if (kind != kSubstreamWorksheet) {
                    SkipSubstream();
                    break;
                }
                if (!namesDone) {
                    FinishNames();
                    namesDone = true;
                }
                if (sheetsRead_ >= announced_.size()) {
                    SkipSubstream();  // a worksheet nobody announced
                    break;
                }
                Worksheet* sheet = announced_[sheetsRead_++];
                Sheet(sheet ? sheet : taskSheet_);
                break;
            }
            case kRecBoundSheet: BoundSheet(); break;
            case kRecDateMode:
                date1904_ = in.U16() == 1;
                doc_.date1904 = date1904_;
                break;
            case kRecCodePage: {
                uint16_t page = in.U16();
                if (!Biff8() && !in.Failed() && IsCodePageAvailable(page)) doc_.codePage = page;
                break;
            }
            case kRecExternSheet:
                if (Biff8()) ExternSheet();
                break;
            case kRecSupBook:
                supBooks_.push_back(length_ == 4 && le::ReadU16(buf_.data() + 2) == 0x0401 ? 1 : 0);
                // Another workbook's (not this one's, nor add-in functions').
                if (!supBooks_.back() && !(length_ == 4 && le::ReadU16(buf_.data() + 2) == 0x3A01))
                    notes_.dropped |= kDroppedExternalLinks;
                break;
            case 0x00D3: notes_.dropped |= kDroppedMacros; break;  // OBPROJ: a macro project
            case kRecName: Name(); break;
            case kRecFont: Font(); break;
            case kRecXf: Xf(); break;
            case kRecFormat: Format(); break;
            case kRecProtect: doc_.protectedFlag = in.U16() == 1; break;
            case kRecFilePass: SetAppError(kErrPasswordProtected); return;
            case kRecSst: Sst(); break;
            default: break;
        }
        if (AppErrorPending()) return;
    }
}

void XlsReader::SkipSubstream() {
    while (Next())
        if (type_ == kRecEof) return;
}

void XlsReader::BoundSheet() {
    BiffCursor in = Record();
    in.Skip(4);  // stream offset of the sheet's BOF
    uint16_t options = in.U16();
    std::u16string name;
    bool ok = Biff8() ? ReadBiff8String(in, in.U8(), name) : ReadByteString(in, CodePage(), name);
    sheetRefs_.sheetIndex.push_back(-1);
    if (ok && (options & kSheetTypeMask) != 0) {
        // A chart, a macro sheet or a module: not a sheet of ours.
        const uint16_t type = (options & kSheetTypeMask) >> 8;
        notes_.dropped |= type == 2 ? kDroppedCharts : type == 1 || type == 6 ? kDroppedMacros : kDroppedOther;
    }
    if (!ok || (options & kSheetTypeMask) != 0) return;
    anyAnnounced_ = true;
    if (name == kTaskSheetName && !taskSheet_) {
        taskSheet_ = NewWorksheet(doc_);
        if (!taskSheet_) return;
        taskSheet_->taskSheet = 1;
        announced_.push_back(nullptr);
        return;
    }
    // Sheet names stay unique and printable whatever the file says.
    Worksheet* sheet = AddFileSheet(doc_, name);
    if (!sheet) return;
    const uint16_t state = options & kSheetStateMask;
    sheet->visibility = state == 1 ? kSheetHidden : state == 2 ? kSheetVeryHidden : kSheetVisible;
    sheetRefs_.sheetIndex.back() = sheet->index;
    announced_.push_back(sheet);
}

void XlsReader::Font() {
    BiffCursor in = Record();
    FontRec f;
    InitFontRec(f);
    f.height = in.U16();
    f.attributes = in.U16();
    f.color = in.U16();
    f.weight = in.U16();
    in.Skip(2);  // escapement
    f.underline = in.U8();
    f.pitchAndFamily = in.U8();
    f.charSet = in.U8();
    uint8_t reserved = in.U8();
    f.reserved = reserved > 1 ? 0 : reserved;
    std::u16string face;
    uint8_t n = in.U8();
    bool ok = Biff8() ? ReadBiff8String(in, n, face) : ReadCountedBytes(in, n, CodePage(), face);
    if (in.Failed() || !ok) face.clear();
    face.resize(std::min<size_t>(face.size(), 31));
    std::fill(std::begin(f.face), std::end(f.face), 0);
    std::copy(face.begin(), face.end(), f.face);
    f.faceLength = uint8_t(face.size());
    int32_t at = doc_.fonts.size;
    if (at >= kMaxFonts - 1) return;
    // Excel files have no font 4: the file's font 5 is our font 5.
    if (at == 4 && !RecordArraySetAtGrow(doc_.fonts, at++, f)) SetAppError(kErrOutOfMemory);
    if (!RecordArraySetAtGrow(doc_.fonts, at, f)) SetAppError(kErrOutOfMemory);
}

void XlsReader::Xf() {
    BiffCursor in = Record();
    CellStyle s;
    InitCellStyle(s);
    uint16_t font = in.U16();
    uint16_t format = in.U16();
    uint16_t protection = in.U16();
    if (Biff8()) {
        uint8_t align = in.U8();
        uint8_t rotation = in.U8();
        in.Skip(2);  // indent, shrink; attributes used
        uint32_t border = in.U32();
        uint32_t colors = in.U32();
        uint16_t fill = in.U16();
        if (in.Failed()) return;
        uint16_t orientation = rotation == 90 ? 2 : (rotation == 180 || rotation == 255) ? 3 : 0;
        s.w[7] = uint16_t(align | (orientation << 8));
        auto line = [](uint32_t v) { return int(v > 7 ? 2 : v); };  // styles beyond ours draw medium
        SetStyleLeftBorder(s, line(border & 0xF));
        SetStyleRightBorder(s, line((border >> 4) & 0xF));
        SetStyleTopBorder(s, line((border >> 8) & 0xF));
        SetStyleBottomBorder(s, line((border >> 12) & 0xF));
        SetStyleLeftBorderColor(s, int((border >> 16) & 0x7F));
        SetStyleRightBorderColor(s, int((border >> 23) & 0x7F));
        SetStyleTopBorderColor(s, int(colors & 0x7F));
        SetStyleBottomBorderColor(s, int((colors >> 7) & 0x7F));
        SetStylePattern(s, int((colors >> 26) & 0x3F));
        SetStylePatternColor(s, fill & 0x7F);
        SetStyleBackgroundColor(s, (fill >> 7) & 0x7F);
    } else {
        uint16_t align = in.U16(), pattern = in.U16(), bottom = in.U16(), sides = in.U16(), colors = in.U16();
        if (in.Failed()) return;
        s.w[7] = align;
        s.w[4] = pattern;
        s.w[5] = bottom;
        s.w[0] = sides;
        s.w[6] = colors;
    }
    s.w[3] = firstXf_ ? 1 : protection;
    firstXf_ = false;
    s.w[6] &= 0x7FFF;
    s.w[2] = font < doc_.fonts.size ? font : 0;
    s.w[1] = uint16_t(ExcelFormatOf(doc_, formats_, format));
    if (doc_.styles.size >= kMaxStyles) return;
    if (!StyleArraySetAtGrow(doc_.styles, doc_.styles.size, s)) SetAppError(kErrOutOfMemory);
}

void XlsReader::Format() {
    BiffCursor in = Record();
    uint16_t index = in.U16();
    std::u16string code;
    bool ok = Biff8() ? ReadBiff8String(in, in.U16(), code) : ReadByteString(in, CodePage(), code);
    if (!ok) return;
    DefineExcelFormat(doc_, formats_, index, code);
}

void XlsReader::ExternSheet() {
    BiffCursor in = Record();
    uint16_t count = in.U16();
    for (uint16_t i = 0; i < count && in.Has(6); ++i) {
        uint16_t book = in.U16(), first = in.U16(), last = in.U16();
        BiffSheetRefs::Extern e;
        // A book we saw is this workbook only when its SUPBOOK said so.
        bool self = supBooks_.empty() || (book < supBooks_.size() && supBooks_[book] == 1);
        if (self && first < 0xFFFE && last < 0xFFFE) {
            e.first = first;
            e.last = last;
        }
        sheetRefs_.externs.push_back(e);
    }
}

void XlsReader::Name() {
    BiffCursor in = Record();
    const uint16_t options = in.U16();
    in.Skip(1);  // keyboard shortcut
    uint8_t nameLength = in.U8();
    uint16_t formulaLength = in.U16();
    in.Skip(2);
    const uint16_t sheet = in.U16();  // 1 + the sheet of a sheet's name; 0 for the workbook's
    in.Skip(4);                       // the lengths of texts we do not read
    std::u16string name;
    // Formulas call names by their record's place: each record gets its
    // name's index, -1 when it is left out.
    sheetRefs_.nameIndex.push_back(-1);
    bool ok = Biff8() ? ReadBiff8String(in, nameLength, name) : ReadCountedBytes(in, nameLength, CodePage(), name);
    if (!ok) return;
    // A built-in name is kept as its one-character code, which the writers
    // write back as that built-in name; one the table has no place for
    // (option 0x20) is left out.
    if ((options & 0x20) && name.size() == 1 && !BuiltInNameKept(name[0])) return;
    const uint8_t* tokens = formulaLength ? in.Take(std::min<size_t>(formulaLength, in.Left())) : nullptr;
    DefinedName entry;
    entry.name = StrDup(name.empty() ? u"_" : name.c_str());
    if (!entry.name || !NameArraySetAtGrow(*doc_.names, doc_.names->size, entry)) {
        FreeNameEntry(*doc_.session, entry);
        SetAppError(kErrOutOfMemory);
        return;
    }
    sheetRefs_.nameIndex.back() = doc_.names->size - 1;
    nameSheets_.emplace_back(doc_.names->size - 1, sheet);
    if (tokens)
        nameTokens_.emplace_back(doc_.names->size - 1,
                                 std::vector<uint8_t>(tokens, tokens + std::min<size_t>(formulaLength, length_)));
}

// Name programs may name sheets announced after them (BIFF5 writes its names
// before its sheets) and call names defined after them: they are translated
// and checked once both are known. One that fails keeps its name alone, and
// is marked untranslated, as is every name that calls a marked one: the
// formulas that use them keep the values Excel stored for them.
void XlsReader::FinishNames() {
    // The sheet field counts the sheets the file announced, ours or not: a
    // name of a sheet we do not keep is seen by no formula.
    for (auto [index, field] : nameSheets_) {
        int32_t scope = kWorkbookScope;
        if (field > 0)
            scope = field <= sheetRefs_.sheetIndex.size() && sheetRefs_.sheetIndex[field - 1u] >= 0
                        ? sheetRefs_.sheetIndex[field - 1u]
                        : kNoScope;
        if (index < doc_.names->size) (*doc_.names)[index].sheet = scope;
    }
    nameSheets_.clear();
    ProgramLimits limits;
    limits.kind = ProgramKind::Name;
    limits.nameCount = doc_.names->size;
    limits.session = &session_;
    std::vector<bool>& untranslated = sheetRefs_.untranslatedNames;
    untranslated.resize(size_t(doc_.names->size), false);
    std::vector<int32_t> failed;
    for (auto& [index, tokens] : nameTokens_) {
        if (index >= doc_.names->size) continue;
        uint8_t* program =
            PtgsToCode(session_, CellPos{0, 0, 0}, tokens.data(), tokens.size(), version_, CodePage(), &sheetRefs_);
        if (program && !ValidateProgram(CodeBlobCode(program), CodeBlobLength(program), limits)) {
            FreeCodeBlob(session_, program);
            program = nullptr;
        }
        uint8_t*& slot = (*doc_.names)[index].program;
        FreeCodeBlob(session_, slot);
        slot = program;
        if (!program && !untranslated[size_t(index)]) {
            untranslated[size_t(index)] = true;
            failed.push_back(index);
        }
    }
    nameTokens_.clear();
    MarkNamesCalling(failed);
    TakePrintAreas(doc_);
}

// Marks every name whose program calls a marked name, through any number
// of names between: each name is visited once from each name it calls.
void XlsReader::MarkNamesCalling(std::vector<int32_t> marked) {
    if (marked.empty()) return;
    std::vector<bool>& untranslated = sheetRefs_.untranslatedNames;
    std::vector<std::vector<int32_t>> callers(untranslated.size());
    for (int32_t i = 0; i < doc_.names->size; ++i) {
        const uint8_t* program = (*doc_.names)[i].program;
        if (!program) continue;
        ForEachToken(CodeBlobCode(program), CodeBlobLength(program), [&](uint32_t pos, uint8_t op) {
            if (op != kOpName) return true;
            const uint16_t called = le::ReadU16(CodeBlobCode(program) + pos + 1);
            if (called < callers.size()) callers[called].push_back(i);
            return true;
        });
    }
    while (!marked.empty()) {
        const int32_t called = marked.back();
        marked.pop_back();
        for (int32_t caller : callers[size_t(called)]) {
            if (untranslated[size_t(caller)]) continue;
            untranslated[size_t(caller)] = true;
            marked.push_back(caller);
        }
    }
}

// The shared strings, in the SST record and the CONTINUE records behind it.
void XlsReader::Sst() {
    uint32_t count = length_ >= 8 ? le::ReadU32(buf_.data() + 4) : 0;
    ContinuedRecord data = TakeContinued(8);
    std::u16string text;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t whole = 0;
        if (!data.String(text, kCellTextMax, &whole)) break;
        // The table holds a reference while the file is read, so that a cell
        // overwritten in the file cannot free a string later cells name.
        int32_t id = PoolAdd(session_.stringPool, text.c_str(), uint32_t((text.size() + 1) * sizeof(char16_t)), 1);
        if (id < 0) return;
        sstIds_.push_back(id);
        sstLengths_.push_back(whole);
    }
}

// The record in buf_ from `from` on, with the data of the CONTINUE records
// that follow it. The first other record is kept for the next Next().
ContinuedRecord XlsReader::TakeContinued(size_t from) {
    assert(!replay_);  // buf_ holds the record just read, not one kept back
    ContinuedRecord data;
    data.Add(buf_.data() + std::min<size_t>(from, length_), length_ - std::min<size_t>(from, length_));
    while (Next()) {
        if (type_ != kRecContinue) {
            replay_ = true;
            break;
        }
        data.Add(buf_.data(), length_);
    }
    return data;
}

// ---- Worksheets ------------------------------------------------------------------

void XlsReader::Sheet(Worksheet* sheet) {
    sheetIndex_ = sheet ? sheet->index : 0;
    TaskSheetFinish(doc_, tasks_);  // the task sheet read before this one keeps its last text
    depth_ = 0;
    waitingString_ = false;
    lastFormulaRow_ = lastFormulaCol_ = -1;
    window2Options_ = 0x00A0;
    window2TopRow_ = 0;
    while (Next()) {
        if (type_ == kRecBof) {
            if (depth_++ == 0 && sheet && !sheet->taskSheet) notes_.dropped |= kDroppedCharts;  // an embedded chart
            continue;
        }
        if (type_ == kRecEof) {
            if (depth_ == 0) break;
            --depth_;
            continue;
        }
        if (depth_ > 0 || !sheet) continue;
        if (sheet->taskSheet) TaskRecord();
        else if (!NoteDropped()) SheetRecord(*sheet);
        if (AppErrorPending()) break;
    }
    EndSheet(sheet);
}

void XlsReader::EndSheet(Worksheet* sheet) {
    if (sheet && !sheet->taskSheet) KeepUntranslatedAsValues(*sheet);
    untranslated_.clear();
    for (auto& [host, f] : shared_) {
        if (!IsSharedErrorProgram(session_, int32_t(f.program))) PoolRelease(session_.formulaPool, int32_t(f.program));
    }
    shared_.clear();
    std::fill(std::begin(lastShared_), std::end(lastShared_), std::pair<uint32_t, const SharedFormula*>{});
    waitingShared_.clear();
}

// A sheet's records of what the model has no place for are told by kind:
// comments, conditional formats, validation, drawn objects by their type,
// filters, headers and footers, page breaks, scenarios. True for such a record.
bool XlsReader::NoteDropped() {
    BiffCursor in = Record();
    uint32_t kind = 0;
    switch (type_) {
        case 0x001C: kind = kDroppedComments; break;            // NOTE
        case 0x01B0:                                            // CONDFMT
        case 0x01B1: kind = kDroppedConditionalFormats; break;  // CF
        case 0x01B2:                                            // DVAL
        case 0x01BE: kind = kDroppedValidation; break;          // DV
        case 0x009D: kind = kDroppedFilters; break;             // AUTOFILTERINFO
        case 0x001A:                                            // VERTICALPAGEBREAKS
        case 0x001B: kind = kDroppedPageLayout; break;          // HORIZONTALPAGEBREAKS
        case 0x0014:                                            // HEADER
        case 0x0015:                                            // FOOTER: an empty text, or none, when there is none
            kind =
                length_ > 0 && (Biff8() ? in.U16() : in.U8()) > 0 && !in.Failed() ? uint32_t(kDroppedPageLayout) : 0u;
            break;
        case 0x00AE: kind = kDroppedOther; break;  // SCENMAN
        case 0x005D: {                             // OBJ
            uint16_t type = 0;
            if (Biff8()) {
                if (in.U16() != 0x15) return true;  // ftCmo first
                in.Skip(2);
                type = in.U16();
            } else {
                in.Skip(4);  // the object count
                type = in.U16();
            }
            if (in.Failed()) return true;
            kind = type == 0x05   ? kDroppedCharts
                   : type == 0x08 ? kDroppedPictures
                   : type == 0x19 ? kDroppedComments
                                  : kDroppedShapes;
            break;
        }
        default: return false;
    }
    notes_.dropped |= kind;
    return true;
}

// The task sheet holds texts only: they rebuild the workbook's tasks.
void XlsReader::TaskRecord() {
    BiffCursor in = Record();
    int row = in.U16(), col = in.U16();
    in.Skip(2);  // XF
    std::u16string text;
    switch (type_) {
        case kRecLabel:
        case kRecRString:
            if (!CellText(in, text)) return;
            break;
        case kRecLabelSst: {
            uint32_t index = in.U32();
            if (in.Failed() || index >= sstIds_.size()) return;
            const auto* s = static_cast<const WCHAR*>(PoolItem(session_.stringPool, sstIds_[index]));
            if (!s) return;
            text = s;
            break;
        }
        default: return;
    }
    if (in.Failed()) return;
    TaskSheetCell(doc_, tasks_, col, row, text.c_str());
}

CellValue XlsReader::NumberValue(double v, int xf) const {
    CellValue value;
    if (StyleValueKind(doc_, Style(xf)) == kValueDate) value.SetDate(date1904_ ? v + k1904Offset : v);
    else value.SetNumber(v);
    return value;
}

void XlsReader::Store(Worksheet& sheet, int row, int col, int xf, const CellValue& value, bool track) {
    CellRecord cell;
    cell.value = value;
    cell.style = int16_t(Style(xf));
    if (!InGrid(row, col)) {
        ReleaseValue(session_, cell.value, false);
        return;
    }
    SheetPutCell(sheet, col, row, cell, true);
}

bool XlsReader::InGrid(int row, int col) {
    if (row <= kLastRow && col <= kLastColumn) return true;
    notes_.cellsBeyondGrid = true;
    return false;
}

// A formula we cannot compute (a function we lack, an array formula, a
// reference into another workbook or to a deleted sheet) would give #N/A at
// the first recalculation, and its dependents with it: it keeps the value
// Excel stored, as a constant of its kind.
void XlsReader::KeepUntranslatedAsValues(Worksheet& sheet) {
    for (uint32_t key : untranslated_) {
        const int row = int(key >> 8), col = int(key & 0xFF);
        CellRecord* cell = SheetGetCell(sheet, col, row);
        if (!cell || cell->value.Type() != kValueFormula || !cell->value.Formula()) continue;
        const FormulaRec* rec = cell->value.Formula();
        if (!IsSharedErrorProgram(session_, int32_t(rec->program))) continue;  // its shared formula came later
        CellRecord kept;
        kept.style = cell->style;
        CopyValue(session_, rec->result, kept.value);
        SheetPutCell(sheet, col, row, kept, true);
        ++notes_.formulasAsValues;
    }
}

bool XlsReader::CellText(BiffCursor& in, std::u16string& out, size_t* whole) {
    uint16_t n = in.U16();
    if (in.Failed()) return false;
    if (!Biff8()) {
        const uint8_t* bytes = in.Take(n);
        if (!bytes) return false;
        out = DecodeCodePage(CodePage(), std::string_view(reinterpret_cast<const char*>(bytes), n));
        if (whole) *whole = out.size();
        return true;
    }
    if (whole) *whole = n;  // characters, of which kCellTextMax are kept
    return ReadBiff8String(in, n, out, kCellTextMax);
}

void XlsReader::SheetRecord(Worksheet& sheet) {
    BiffCursor in = Record();
    switch (type_) {
        case kRecBlank:
        case kRecBlank2: {
            int row = in.U16(), col = in.U16(), xf = in.U16();
            if (!in.Failed()) Store(sheet, row, col, xf, CellValue::Empty());
            break;
        }
        case kRecBoolErr:
        case kRecBoolErr2: {
            int row = in.U16(), col = in.U16(), xf = in.U16();
            uint8_t v = in.U8(), isError = in.U8();
            if (in.Failed()) break;
            Store(sheet, row, col, xf, isError ? CellValue::MakeError(v) : CellValue::MakeBool(v != 0));
            break;
        }
        case kRecLabel:
        case kRecRString: {
            int row = in.U16(), col = in.U16(), xf = in.U16();
            std::u16string text;
            size_t whole = 0;
            if (!CellText(in, text, &whole)) break;
            NoteText(whole);
            CellValue v;
            SetTextValue(session_, v, text.c_str());
            Store(sheet, row, col, xf, v);
            break;
        }
        case kRecLabelSst: {
            int row = in.U16(), col = in.U16(), xf = in.U16();
            uint32_t index = in.U32();
            if (in.Failed() || index >= sstIds_.size()) break;
            if (InGrid(row, col)) NoteText(sstLengths_[index]);
            CellValue v;
            v.SetTextId(PoolAddRef(session_.stringPool, sstIds_[index]));
            Store(sheet, row, col, xf, v);
            break;
        }
        case kRecRk:
        case kRecNumber: {
            int row = in.U16(), col = in.U16(), xf = in.U16();
            double v = type_ == kRecRk ? RkToDouble(in.U32()) : in.F64();
            if (!in.Failed()) Store(sheet, row, col, xf, NumberValue(v, xf));
            break;
        }
        case kRecMulRk: {
            if (length_ < 6) break;
            int row = in.U16(), first = in.U16();
            int last = le::ReadU16(buf_.data() + length_ - 2);
            int pairs = (length_ - 6) / 6;
            for (int i = 0; i < pairs && first + i <= last; ++i) {
                int xf = in.U16();
                double v = RkToDouble(in.U32());
                Store(sheet, row, first + i, xf, NumberValue(v, xf));
            }
            break;
        }
        case kRecMulBlank: {
            if (length_ < 6) break;
            int row = in.U16(), first = in.U16();
            int last = le::ReadU16(buf_.data() + length_ - 2);
            int xfs = (length_ - 6) / 2;
            for (int i = 0; i < xfs && first + i <= last; ++i)
                Store(sheet, row, first + i, in.U16(), CellValue::Empty());
            break;
        }
        case kRecFormula:
        case kRecFormula3:
        case kRecFormula4: Formula(sheet); break;
        case kRecShrFmla: SharedFormulaRecord(sheet); break;
        case kRecString:
        case kRecString2: StringRecord(sheet); break;
        case kRecColInfo: ColInfo(sheet); break;
        case kRecRow: Row(sheet); break;
        case kRecDimensions: Dimensions(sheet); break;
        case kRecWindow2: Window2(sheet); break;
        case kRecSelection: Selection(sheet); break;
        case kRecPane: Pane(sheet); break;
        case kRecScl: {
            int num = in.U16(), den = in.U16();
            if (in.Failed() || den == 0) break;
            sheet.zoom = std::clamp(num * 100 / den, 25, 200);
            break;
        }
        case kRecProtect: sheet.protectedFlag = in.U16() == 1; break;
        default: break;
    }
}

FormulaRec* XlsReader::NewFormula(const CellPos& origin, uint32_t program) {
    FormulaRec* rec = EngineNew<FormulaRec>();
    if (!rec) {
        SetAppError(kErrOutOfMemory);
        if (!IsSharedErrorProgram(session_, int32_t(program))) PoolRelease(session_.formulaPool, int32_t(program));
        return nullptr;
    }
    rec->origin = origin;
    rec->program = program;
    return rec;
}

void XlsReader::Formula(Worksheet& sheet) {
    BiffCursor in = Record();
    int row = in.U16(), col = in.U16(), xf = in.U16();
    const uint8_t* result = in.Take(8);
    in.Skip(6);  // options, calculation chain
    uint16_t length = in.U16();
    if (in.Failed() || !InGrid(row, col)) return;
    const uint8_t* tokens = in.Here();
    size_t available = std::min<size_t>(length, in.Left());
    const CellPos origin{int16_t(row), int16_t(col), int16_t(sheetIndex_)};
    uint32_t program;
    bool sharedPart = available >= 5 && tokens[0] == 0x01;
    uint32_t host = 0;
    if (sharedPart) {
        // Part of a shared formula: its host cell names it.
        host = CellKey(le::ReadU16(tokens + 1) & 0x3FFF, le::ReadU16(tokens + 3) & 0xFF);
        const SharedFormula* f = FindShared(host);
        if (f && row >= f->row1 && row <= f->row2 && col >= f->col1 && col <= f->col2) {
            program = WithReference(f->program);
            sharedPart = false;
        } else {
            program = uint32_t(SharedErrorProgram(session_));
        }
    } else {
        program = FormulaFromPtgs(session_, origin, tokens, available, version_, CodePage(), &sheetRefs_,
                                  doc_.names->size, &columnPrograms_);
    }
    FormulaRec* rec = NewFormula(origin, program);
    if (!rec) return;
    waitingString_ = false;
    if (le::ReadU16(result + 6) == 0xFFFF) {
        switch (result[0]) {
            case 0:
                waitingString_ = true;
                waitingRow_ = row;
                waitingCol_ = col;
                break;
            case 1: rec->result.SetBool(result[2] != 0); break;
            case 2: rec->result.SetError(result[2]); break;
            case 3: SetTextValue(session_, rec->result, u""); break;  // an empty text, with no STRING record
            default: break;
        }
    } else {
        rec->result = NumberValue(le::ReadF64(result), xf);
    }
    CellValue v;
    v.SetFormula(rec);
    Store(sheet, row, col, xf, v);
    if (IsSharedErrorProgram(session_, int32_t(program))) untranslated_.push_back(CellKey(row, col));
    lastFormulaRow_ = row;
    lastFormulaCol_ = col;
    // The shared formula may follow: remember the cell until it does.
    if (sharedPart) waitingShared_[host].push_back(CellKey(row, col));
}

void XlsReader::SharedFormulaRecord(Worksheet& sheet) {
    BiffCursor in = Record();
    int row1 = in.U16(), row2 = in.U16(), col1 = in.U8(), col2 = in.U8();
    in.Skip(2);
    uint16_t length = in.U16();
    if (in.Failed() || row1 > row2 || col1 > col2) return;
    // The host is the formula cell just read, the rectangle's first cell.
    int hostRow = row1, hostCol = col1;
    if (lastFormulaRow_ >= row1 && lastFormulaRow_ <= row2 && lastFormulaCol_ >= col1 && lastFormulaCol_ <= col2) {
        hostRow = lastFormulaRow_;
        hostCol = lastFormulaCol_;
    }
    const CellPos origin{int16_t(std::min(hostRow, kLastRow)), int16_t(hostCol), int16_t(sheetIndex_)};
    uint32_t program = FormulaFromPtgs(session_, origin, in.Here(), std::min<size_t>(length, in.Left()), version_,
                                       CodePage(), &sheetRefs_, doc_.names->size);
    const uint32_t host = CellKey(hostRow, hostCol);
    auto old = shared_.find(host);
    if (old != shared_.end() && !IsSharedErrorProgram(session_, int32_t(old->second.program)))
        PoolRelease(session_.formulaPool, int32_t(old->second.program));
    shared_[host] = SharedFormula{row1, row2, col1, col2, program};
    auto waiting = waitingShared_.find(host);
    if (waiting == waitingShared_.end()) return;
    for (uint32_t key : waiting->second) {
        int row = int(key >> 8), col = int(key & 0xFF);
        if (row < row1 || row > row2 || col < col1 || col > col2) continue;
        CellRecord* cell = SheetGetCell(sheet, col, row);
        if (!cell || cell->value.Type() != kValueFormula) continue;
        FormulaRec* rec = cell->value.Formula();
        if (!rec || !IsSharedErrorProgram(session_, int32_t(rec->program))) continue;
        rec->program = WithReference(program);
    }
    waitingShared_.erase(waiting);
}

void XlsReader::StringRecord(Worksheet& sheet) {
    if (!waitingString_) return;
    waitingString_ = false;
    std::u16string text;
    if (Biff8()) {
        // A long result goes on in CONTINUE records.
        ContinuedRecord data = TakeContinued(0);
        if (!data.String(text, kCellTextMax)) return;
    } else {
        BiffCursor in = Record();
        if (!CellText(in, text)) return;
    }
    CellRecord* cell = SheetGetCell(sheet, waitingCol_, waitingRow_);
    if (!cell || cell->value.Type() != kValueFormula || !cell->value.Formula()) return;
    FormulaRec* rec = cell->value.Formula();
    ReleaseValue(session_, rec->result, false);
    SetTextValue(session_, rec->result, text.c_str());
}

void XlsReader::ColInfo(Worksheet& sheet) {
    BiffCursor in = Record();
    int first = in.U16(), last = in.U16(), width = in.U16(), xf = in.U16(), options = in.U16();
    if (in.Failed() || first > kLastColumn) return;
    last = std::min(last, kLastColumn);
    if (first > last) return;
    ColumnInfo info;
    InitColumnInfo(info);
    info.width = width;
    info.style = int16_t(Style(xf));
    info.flags = (options & 1) ? kColumnHidden : 0;
    SetColumnsInfo(sheet.columns, uint16_t(first), uint16_t(last), info);
}

// The sheet's used rows, known before its cells: the row table grows once.
// A wrong count only costs memory or a later growth.
void XlsReader::Dimensions(Worksheet& sheet) {
    BiffCursor in = Record();
    // The first row, then the last + 1: 32-bit in BIFF8, 16-bit before.
    uint32_t rows = 0;
    if (Biff8()) {
        in.Skip(4);
        rows = in.U32();
    } else {
        in.Skip(2);
        rows = in.U16();
    }
    if (in.Failed()) return;
    ArrayReserve(sheet.rows, int32_t(std::min<uint32_t>(rows, kLastRow + 1)));
}

void XlsReader::Row(Worksheet& sheet) {
    BiffCursor in = Record();
    int row = in.U16();
    in.Skip(2);
    const int columnsEnd = in.U16();  // the last used column + 1
    uint16_t height = in.U16();
    in.Skip(4);
    uint16_t options = in.U16();
    uint16_t xf = in.U16();
    if (in.Failed() || row > kLastRow) return;
    RowRecord* rec = SheetGetRow(sheet, row);
    if (!rec) return;
    // The row's cells follow: their array grows once.
    ArrayReserve(rec->cells, std::min(columnsEnd, kLastColumn + 1));
    rec->height = height;
    rec->flags = options & (kRowHidden | kRowCustomHeight);
    rec->style = int16_t((options & 0x80) ? Style(xf & 0x0FFF) : 0);
}

void XlsReader::Window2(Worksheet& sheet) {
    BiffCursor in = Record();
    uint16_t options = in.U16();
    int top = in.U16(), left = in.U16();
    if (in.Failed()) return;
    sheet.showGridlines = (options & 0x02) ? 1 : 0;
    sheet.showHeaders = (options & 0x04) ? 1 : 0;
    sheet.showZeros = (options & 0x10) ? 1 : 0;
    if (top < kLastRow) {
        sheet.topRow = top;
        sheet.leftColumn = std::min(left, kLastColumn);
    }
    window2Options_ = options;
    window2TopRow_ = std::min(top, kLastRow);
    if ((options & 0x200) && !sheet.taskSheet) activeSheet_ = sheet.index;
}

void XlsReader::Selection(Worksheet& sheet) {
    BiffCursor in = Record();
    in.Skip(1);
    int activeRow = in.U16(), activeCol = in.U16();
    in.Skip(2);
    int refs = in.U16();
    int row1 = in.U16(), row2 = in.U16(), col1 = in.U8(), col2 = in.U8();
    if (in.Failed() || activeRow >= kLastRow || row1 >= kLastRow || row2 >= kLastRow) return;
    activeCol = std::min(activeCol, kLastColumn);
    SheetSelection& sel = sheet.selection;
    sel.active = PackedCell{uint16_t(activeRow), uint16_t(activeCol)};
    if (refs == 1) {
        sel.anchor = PackedCell{uint16_t(row1), uint16_t(col1)};
        sel.moving = PackedCell{uint16_t(row2), uint16_t(col2)};
    } else {
        sel.anchor = sel.moving = sel.active;
    }
    NormalizeSelection(sel);
}

void XlsReader::Pane(Worksheet& sheet) {
    BiffCursor in = Record();
    int x = in.U16(), y = in.U16();
    if (in.Failed()) return;
    if (x == 0) {
        sheet.columnsFrozen = 0;
    } else {
        sheet.firstFrozenColumn = int16_t(sheet.leftColumn);
        sheet.lastFrozenColumn = int16_t(std::min(x + sheet.leftColumn - 1, kLastColumn - 1));
        sheet.columnsFrozen = 1;
        sheet.leftColumn = std::max(sheet.leftColumn, sheet.lastFrozenColumn + 1);
    }
    if (y == 0) {
        sheet.rowsFrozen = 0;
    } else {
        sheet.firstFrozenRow = int16_t(window2TopRow_);
        sheet.lastFrozenRow = int16_t(std::min(y + window2TopRow_ - 1, kLastRow - 1));
        sheet.rowsFrozen = 1;
        sheet.topRow = std::max(sheet.topRow, sheet.lastFrozenRow + 1);
    }
}

// ---- Opening ----------------------------------------------------------------------------

class IStreamSource : public XlsByteSource {
public:
    explicit IStreamSource(IStream* stream) : stream_(stream) {}
    uint32_t Read(void* buffer, uint32_t count) override {
        ULONG got = 0;
        if (FAILED(stream_->Read(buffer, count, &got))) return 0;
        return got;
    }

private:
    IStream* stream_;
};

}  // namespace

void LoadXlsStream(WorkbookDoc& doc, XlsByteSource& source, int version, XlsReadNotes* notes) {
    XlsReadNotes ignored;
    XlsReader reader(doc, source, version, notes ? *notes : ignored);
    reader.Run();
    if (notes) notes->formatsShownAsGeneral = FormatsShownAsGeneral(doc);
}

void WorkbookOpenXls(WorkbookDoc& doc, const WCHAR* path, XlsReadNotes* notes) {
    IStorage* storage = nullptr;
    HRESULT hr = StgOpenStorage(path, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage);
    IStream* stream = nullptr;
    int version = kBiff8;
    if (SUCCEEDED(hr)) {
        hr = storage->OpenStream(u"Workbook", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
        if (FAILED(hr)) {
            version = kBiff5;
            hr = storage->OpenStream(u"Book", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
        }
    }
    if (FAILED(hr)) {
        SetAppError(hr == STG_E_SHAREVIOLATION ? kErrShareViolation : kErrNotExcelFile);
    } else {
        IStreamSource source(stream);
        LoadXlsStream(doc, source, version, notes);
        stream->Release();
    }
    if (storage) storage->Release();
}
