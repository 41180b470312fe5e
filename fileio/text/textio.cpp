#include "fileio/text/textio.h"

#include <algorithm>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/model/apperror.h"
#include "engine/text/cellinput.h"
#include "engine/edit/context.h"
#include "engine/text/valuetext.h"
#include "engine/model/workbook.h"
#include "fileio/native/native.h"
#include "fileio/native/paste.h"
#include "fileio/streams/stream.h"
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
    ParseCellInput(cell.value, field.Text(), origin, nullptr, false);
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

void ImportCsv(WorkbookDoc& doc, LoadContext& context) {
    auto* file = dynamic_cast<FileStream*>(context.stream);
    Worksheet* sheet = doc.activeSheet;
    if (!file || !sheet) return;
    if (!FileStreamInitText(*file, doc.codePage)) return;
    const WCHAR separator = TheLocale().listSeparator;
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
            if (c != 0 || lineStarted) StoreField(*sheet, column, row, field);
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

void WorkbookOpenCsv(WorkbookDoc& doc, const WCHAR* path) {
    LoadFromFile(path, [&](LoadContext& context) { ImportCsv(doc, context); });
}
