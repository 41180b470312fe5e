#include "fileio/text/textio.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/model/apperror.h"
#include "engine/text/cellinput.h"
#include "engine/edit/context.h"
#include "engine/text/valuetext.h"
#include "engine/model/locale.h"
#include "engine/model/sheet.h"
#include "engine/model/style.h"
#include "engine/model/workbook.h"
#include "fileio/native/native.h"
#include "fileio/native/paste.h"
#include "fileio/streams/savetemp.h"
#include "fileio/streams/stream.h"
#include "platform/base/codepage.h"
#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/memory.h"

namespace {

// Most of a file: characters that only add themselves to a field.
bool IsPlain(WCHAR c, WCHAR separator) { return c > u'"' && c != separator && c != u'='; }

// One field read: the text kept so far (at most kTextFieldMax characters).
class Field {
public:
    void Add(WCHAR c) {
        if (length_ < kTextFieldMax) text_[length_++] = c;
    }
    // Adds the plain characters from p on, as many as there is room for;
    // returns where they end (at most `end`). Eight at a time where the processor can:
    // each eight are copied whole, and the field counts those that belong.
    const WCHAR* AddPlain(const WCHAR* p, const WCHAR* end, WCHAR separator) {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi16(short(u'"'));
        const __m128i listSeparator = _mm_set1_epi16(short(separator));
        const __m128i equals = _mm_set1_epi16(short(u'='));
        while (end - p >= 8 && kTextFieldMax - length_ >= 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(text_ + length_), x);
            // At most '"' (the saturated difference is 0), the separator, '='.
            const __m128i stop =
                _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(x, quote), _mm_setzero_si128()),
                             _mm_or_si128(_mm_cmpeq_epi16(x, listSeparator), _mm_cmpeq_epi16(x, equals)));
            if (const int mask = _mm_movemask_epi8(stop)) {
                const int n = __builtin_ctz(unsigned(mask)) / 2;
                length_ += n;
                return p + n;
            }
            p += 8;
            length_ += 8;
        }
#endif
        for (; p < end && IsPlain(*p, separator); ++p)
            if (length_ < kTextFieldMax) text_[length_++] = *p;
        return p;
    }
    bool Empty() const { return length_ == 0; }
    void Clear() { length_ = 0; }
    const WCHAR* Text() {
        text_[length_] = 0;
        return text_;
    }

private:
    WCHAR text_[kTextFieldMax + 1];
    int length_ = 0;
};

// Reads the field as typed input into (column, row) of the sheet, style 0;
// a field outside the grid is skipped.
void StoreField(Worksheet& sheet, int column, int row, Field& field) {
    if (column > kLastColumn || row > kLastRow) return;
    CellRecord cell;
    cell.style = 0;
    const CellPos origin{int16_t(row), int16_t(column), int16_t(sheet.index)};
    ParseCellInput(*sheet.session, cell.value, field.Text(), origin, nullptr, false);
    SheetStoreCell(sheet, column, row, cell);
}

// The styles of an import: each shape a field was read in (a number with its
// marks and decimals, a date in its order) gets a number format that shows
// it as written, and a style of its own, made once.
class ShapeStyles {
public:
    explicit ShapeStyles(WorkbookDoc& doc) : doc_(doc) {}
    int16_t StyleOf(const FieldShape& shape) {
        if (shape.kind == FieldShape::kGeneral) return 0;
        const std::u16string key = std::u16string(1, char16_t(u'0' + shape.kind)) + char16_t(u'0' + shape.decimals) +
                                   (shape.grouped ? u"g" : u"") + u"|" + shape.prefix + u"|" + shape.suffix + u"|" +
                                   shape.datePattern + u"|" + shape.timePattern;
        auto it = styles_.find(key);
        if (it != styles_.end()) return it->second;
        NumberFormatRec rec;
        auto opt = [](const std::u16string& t) { return t.empty() ? nullptr : t.c_str(); };
        switch (shape.kind) {
            case FieldShape::kNumber: {
                const std::u16string negative = u"-" + shape.prefix;
                MakeNumberFormat(rec, false, shape.grouped, std::min<int>(shape.decimals, 9), opt(shape.prefix),
                                 opt(shape.suffix), negative.c_str(), opt(shape.suffix));
                break;
            }
            case FieldShape::kPercent:
                MakeNumberFormat(rec, false, false, std::min<int>(shape.decimals, 9), nullptr, u"%", u"-", u"%");
                break;
            default: MakeDateTimeFormat(rec, opt(shape.datePattern), opt(shape.timePattern)); break;
        }
        const int32_t format = InternNumberFormat(doc_.numberFormats, rec, -1);
        CellStyle style = StyleAt(doc_.styles, 0);
        style.w[1] = uint16_t(format);
        const int16_t index = int16_t(InternStyle(doc_.styles, style, 0));
        styles_.emplace(key, index);
        return index;
    }

private:
    WorkbookDoc& doc_;
    std::map<std::u16string, int16_t> styles_;
};

// Reads the field as the layout says into (column, row), with the style of
// its shape; a field outside the grid is skipped.
void StoreTextField(Worksheet& sheet, int column, int row, Field& field, const TextLayout& layout,
                    ShapeStyles& styles) {
    if (column > kLastColumn || row > kLastRow) return;
    CellRecord cell;
    const CellPos origin{int16_t(row), int16_t(column), int16_t(sheet.index)};
    const FieldShape shape = ReadTextField(*sheet.session, field.Text(), layout, origin, cell.value);
    cell.style = styles.StyleOf(shape);
    SheetStoreCell(sheet, column, row, cell);
}

}  // namespace

bool WriteRangeText(const WorkbookDoc& doc, const SheetRange& copied, MemoryStream& out) {
    const Worksheet* sheet = WorkbookSheet(doc, copied.firstSheet);
    const CellRange& r = copied.range;
    std::u16string line;
    for (int row = r.row1; row <= r.row2; ++row) {
        line.clear();
        for (int column = r.col1; column <= r.col2; ++column) {
            if (column > r.col1) line += u'\t';
            CellRecord cell;
            if (sheet) SheetCopyCell(*sheet, column, row, cell);
            line += ValueToText(cell.value);
        }
        line += u"\r\n";
        if (!out.Write(line.data(), uint32_t(line.size() * sizeof(WCHAR)))) return false;
    }
    const WCHAR end = 0;
    return out.Write(&end, sizeof end);
}

void PasteText(WorkbookDoc& doc, LoadContext& context) {
    if (!context.stream) {
        SetAppError(kErrClipboard);
        return;
    }
    // The text up to its NUL or the end of the block.
    std::vector<WCHAR> text;
    uint8_t pair[2];
    while (context.stream->Read(pair, 2) == 2) {
        WCHAR c = WCHAR(pair[0] | (pair[1] << 8));
        if (!c) break;
        text.push_back(c);
    }

    // The block: as wide as the line with the most fields, as high as the
    // lines, a line end at the very end adding no row.
    int width = 1, height = 1, fields = 1;
    for (WCHAR c : text) {
        if (c == u'\t') width = std::max(width, ++fields);
        else if (c == u'\n') {
            ++height;
            fields = 1;
        }
    }
    if (height > 1 && !text.empty() && text.back() == u'\n') --height;
    if (uint16_t(context.target.sheet) == kNoTargetSheet && doc.activeSheet)
        context.target.sheet = int16_t(doc.activeSheet->index);
    if (context.target.row < 0 || context.target.col < 0) {
        SetAppError(kErrClipboard);
        return;
    }
    // Fields beyond the grid are skipped; the block stops at its edge.
    width = std::min(width, kColumnCount - context.target.col);
    height = std::min(height, kRowCount - context.target.row);
    context.noTiling = 0;
    Worksheet* sheet = PlacePasteBlock(doc, context, width, height, PasteClear::All);
    if (!sheet) {
        SetAppError(kErrClipboard);
        return;
    }

    Field field;
    int column = context.target.col, row = context.target.row;
    // The line after a final line end is no part of the block: storing its
    // empty field would touch a cell the paste does not cover.
    const int lastRow = context.target.row + height - 1;
    text.push_back(0);
    for (WCHAR c : text) {
        if (row > lastRow) break;
        if (c == u'\t' || c == u'\n' || c == 0) {
            StoreField(*sheet, column, row, field);
            field.Clear();
            if (c == 0 || OutOfMemoryPending()) break;
            if (c == u'\t') {
                ++column;
            } else {
                ++row;
                column = context.target.col;
            }
        } else if (c >= 32) {
            // CR and the other control characters are dropped.
            field.Add(c);
        }
    }
}

void ImportCsv(WorkbookDoc& doc, LoadContext& context) { ImportText(doc, context, DeviceTextLayout()); }

void ImportText(WorkbookDoc& doc, LoadContext& context, const TextLayout& layout) {
    auto* file = dynamic_cast<FileStream*>(context.stream);
    Worksheet* sheet = doc.activeSheet;
    if (!file || !sheet) return;
    if (!FileStreamInitText(*file, layout.codePage == 65001 ? doc.codePage : layout.codePage)) return;
    const WCHAR separator = layout.separator;
    ShapeStyles styles(doc);
    const int firstColumn = uint16_t(context.target.sheet) == kNoTargetSheet ? 0 : context.target.col;
    int column = firstColumn;
    int row = uint16_t(context.target.sheet) == kNoTargetSheet ? 0 : context.target.row;
    bool quoted = false;
    // What the previous character did when it was a double quote: open or
    // close the quoting.
    enum { kNoQuote, kOpened, kClosed } lastQuote = kNoQuote;
    Field field;
    // Whether the current line has given anything yet: the file's end right
    // after a line end makes no cell.
    bool lineStarted = false;
    // One character of the text, or 0 at its end; false when the reading stops.
    auto take = [&](WCHAR c) {
        if (c == 0 || c == u'\n' || (c == separator && !quoted)) {
            if (c != 0 || lineStarted) StoreTextField(*sheet, column, row, field, layout, styles);
            field.Clear();
            lastQuote = kNoQuote;
            lineStarted = c == separator;
            if (c == 0 || OutOfMemoryPending()) return false;
            if (c == u'\n') {
                // A quoted field never spans lines.
                quoted = false;
                if (row <= kLastRow) ++row;
                column = firstColumn;
            } else if (column <= kLastColumn) {
                ++column;
            }
            return true;
        }
        lineStarted = true;
        if (c == u'"') {
            if (lastQuote == kClosed) {
                // A doubled quote inside quoting: one literal quote.
                field.Add(u'"');
                quoted = true;
                lastQuote = kNoQuote;
            } else if (lastQuote == kOpened) {
                // "" opening a field: an empty quoted text.
                quoted = false;
                lastQuote = kClosed;
            } else {
                quoted = !quoted;
                lastQuote = quoted ? kOpened : kClosed;
            }
            return true;
        }
        lastQuote = kNoQuote;
        if (c < 32) return true;  // CR, tab, other controls, a NUL read as 1
        if (c == u' ' && field.Empty() && !quoted) return true;
        if (c == u'=' && field.Empty()) {
            // Never a formula: "=" is read as text.
            field.Add(u'\'');
            field.Add(u'=');
            return true;
        }
        field.Add(c);
        return true;
    };
    // The text a block at a time, plain characters a stretch at a time; a
    // NUL in it reads as 1, 0 being the end.
    for (std::u16string_view run; !(run = file->ReadText()).empty();) {
        for (const WCHAR *p = run.data(), *end = p + run.size(); p < end; ++p) {
            if (IsPlain(*p, separator)) {
                p = field.AddPlain(p, end, separator) - 1;
                lineStarted = true;
                lastQuote = kNoQuote;
            } else if (!take(*p ? *p : WCHAR(1))) {
                return;
            }
        }
    }
    take(0);
}

void WorkbookOpenCsv(WorkbookDoc& doc, const WCHAR* path) { WorkbookOpenText(doc, path, nullptr); }

std::string ReadTextHead(const WCHAR* path) {
    std::string head;
    HANDLE h = OpenFileForReading(path);
    if (h == INVALID_HANDLE_VALUE) return head;
    head.resize(kTextHeadBytes);
    DWORD got = 0;
    if (!ReadFile(h, head.data(), DWORD(head.size()), &got, nullptr)) got = 0;
    head.resize(got);
    CloseHandle(h);
    return head;
}

void WorkbookOpenText(WorkbookDoc& doc, const WCHAR* path, const TextLayout* layout) {
    const TextLayout used = layout ? *layout : DeviceTextLayout();
    ClearAppError();
    LoadFromFile(path, [&](LoadContext& context) { ImportText(doc, context, used); });
}

// ---- Writing -----------------------------------------------------------------------

namespace {

// Excel's names of the error values: what other programs read back.
const char16_t* ErrorName(uint32_t code) {
    switch (code) {
        case kValueErrNull: return u"#NULL!";
        case kValueErrDiv0: return u"#DIV/0!";
        case kValueErrValue: return u"#VALUE!";
        case kValueErrRef: return u"#REF!";
        case kValueErrName: return u"#NAME?";
        case kValueErrNum: return u"#NUM!";
        default: return u"#N/A";
    }
}

// A field's text, quoted when it would not read back as written.
void AppendField(std::u16string& line, const std::u16string& text, WCHAR separator) {
    const bool quote = text.find_first_of(std::u16string{separator, u'"', u'\n', u'\r'}) != std::u16string::npos ||
                       (!text.empty() && (text.front() == u' ' || text.back() == u' '));
    if (!quote) {
        line += text;
        return;
    }
    line += u'"';
    for (WCHAR c : text) {
        if (c == u'"') line += u'"';
        line += c;
    }
    line += u'"';
}

}  // namespace

void SheetToText(const WorkbookDoc& doc, const Worksheet& sheet, const TextLayout& layout, std::u16string& out,
                 TextWriteNotes* notes, int rowsMax) {
    const TextLayoutMarks marks(layout);
    int lastRow = SheetLastValueRow(sheet, -1);
    if (rowsMax >= 0) lastRow = std::min(lastRow, rowsMax - 1);
    const int lastColumn = SheetLastValueColumn(sheet);
    std::u16string line, text;
    for (int row = 0; row <= lastRow; ++row) {
        line.clear();
        for (int column = 0; column <= lastColumn; ++column) {
            if (column > 0) line += layout.separator;
            const CellRecord* cell = SheetGetCell(sheet, column, row);
            if (!cell) continue;
            const CellValue* v = &cell->value;
            if (v->Type() == kValueFormula) {
                if (notes) ++notes->formulas;
                v = v->Formula() ? &v->Formula()->result : nullptr;
            }
            if (!v) continue;
            switch (v->Type()) {
                case kValueEmpty: continue;
                case kValueText: {
                    const WCHAR* t = ValueText(*doc.session, *v);
                    text = t ? t : u"";
                    break;
                }
                case kValueError: text = ErrorName(v->ErrorCode()); break;
                case kValueBool: text = v->Bool() ? u"TRUE" : u"FALSE"; break;
                default:
                    text.clear();
                    FormatValueText(&doc.numberFormats, *v,
                                    StyleNumberFormat(StyleAt(doc.styles, SheetCellStyle(sheet, column, row))), 99999,
                                    text);
                    break;
            }
            AppendField(line, text, layout.separator);
        }
        out += line;
        out += u"\r\n";
    }
}

bool EncodeText(const std::u16string& text, const TextLayout& layout, std::string& bytes, int32_t* unencodable) {
    if (layout.codePage == 65001) {
        bytes = (layout.byteOrderMark ? "\xEF\xBB\xBF" : "") + Utf16ToUtf8(text);
        return true;
    }
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(layout.codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0 && !text.empty()) return false;
    bytes.resize(size_t(n));
    WideCharToMultiByte(layout.codePage, 0, text.data(), int(text.size()), bytes.data(), n, nullptr, &usedDefault);
    if (usedDefault && unencodable) {
        // Counted by line: each line the encoding could not hold whole.
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(u'\n', start);
            if (end == std::u16string::npos) end = text.size();
            BOOL lost = FALSE;
            WideCharToMultiByte(layout.codePage, 0, text.data() + start, int(end - start), nullptr, 0, nullptr, &lost);
            if (lost) ++*unencodable;
            start = end + 1;
        }
    }
    return true;
}

void WorkbookSaveText(WorkbookDoc& doc, const WCHAR* path, const TextLayout& layout, TextWriteNotes* notes) {
    const Worksheet* sheet = doc.activeSheet ? doc.activeSheet : WorkbookSheet(doc, 0);
    if (!sheet) return;
    if (notes) notes->otherSheets = doc.sheets.size - 1;
    std::u16string text;
    SheetToText(doc, *sheet, layout, text, notes);
    std::string bytes;
    if (!EncodeText(text, layout, bytes, notes ? &notes->linesNotEncoded : nullptr)) {
        SetAppError(kErrFileWrite);
        return;
    }
    SaveFileReplacing(path, [&](FileStream& stream) {
        for (size_t at = 0; at < bytes.size() && !AppErrorPending();) {
            const uint32_t n = uint32_t(std::min<size_t>(bytes.size() - at, size_t(1) << 20));
            if (!stream.Write(bytes.data() + at, n) && !AppErrorPending()) SetAppError(kErrFileWrite);
            at += n;
        }
    });
}
