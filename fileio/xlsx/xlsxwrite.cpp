// The .xlsx writer. Each part is built as UTF-8 text in memory and deflated
// into an archive in memory (zipwrite.h); the archive's bytes then go to the
// file through SaveFileReplacing.
#include "fileio/xlsx/xlsxwrite.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/edit/tasks.h"
#include "engine/formula/keptformula.h"
#include "engine/formula/namedefs.h"
#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/model/names.h"
#include "engine/model/pool.h"
#include "engine/model/sheet.h"
#include "engine/model/style.h"
#include "engine/model/workbook.h"
#include "fileio/xls/biff.h"
#include "fileio/xls/biffwrite.h"
#include "fileio/streams/savetemp.h"
#include "fileio/streams/stream.h"
#include "fileio/xls/tasksheet.h"
#include "fileio/xlsx/xlsxformula.h"
#include "fileio/xlsx/zipwrite.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"

namespace {

using namespace std::string_view_literals;

// The default namespace of the styles, workbook, worksheet and shared-strings parts.
constexpr char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Bound to the "r" prefix in the workbook and the sheets, and also the stem of every relationship
// Type that Run writes: "/worksheet", "/styles", "/sharedStrings" and "/officeDocument" are
// appended to it.
constexpr char kRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The default namespace of the two relationship parts, the package's and the workbook's.
constexpr char kPackageRelNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
// Every XML part starts with this declaration. All text goes out as UTF-8, since XmlText converts
// before it escapes.
constexpr char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Ids below this are the format's built-in number formats. NumFmtId puts each of our formats that
// has no fixed built-in id at this base plus its index, so a format at index 7 that is none of
// those five becomes 171.
constexpr int kFirstCustomNumFmt = 164;
// What a sheet's text is first given room for: a cell with a formula and a
// number of 17 digits takes about 60 bytes, a row's element about 20.
constexpr size_t kCellRoom = 72;
// Per-row room added to the reserve in Sheet, for the row's start and end tags around its cells.
constexpr size_t kRowRoom = 24;

// ---- Text ---------------------------------------------------------------------------

// Escapes for XML, and writes as "_xHHHH_" the characters XML cannot hold
// (controls, a carriage return that XML would fold into a line break) and
// the "_" that would make a text look like such an escape.
std::string XmlText(std::u16string_view text) {
    // The "_xHHHH_" escapes are made in UTF-16 first, so they are plain ASCII before the text is
    // converted and the XML characters are replaced.
    std::u16string t;
    t.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A "_" is escaped only when an "x" follows it and a "_" stands six places on, the shape
        // of an escape. In "_x0041_" the leading "_" is written as "_x005F_", so a reader gives
        // back the text as it was. A "_" without that shape, or one too near the end, stays as it
        // is.
        const bool lookalike = c == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_';
        // Tab and line feed pass through. Every other control below 0x20, carriage return among
        // them, and the two noncharacters U+FFFE and U+FFFF are escaped.
        if ((c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF || lookalike) {
            static const char16_t kHex[] = u"0123456789ABCDEF";
            t += u"_x";
            // Four hex digits, highest first: 0x0D gives "_x000D_".
            for (int shift = 12; shift >= 0; shift -= 4) t += kHex[(c >> shift) & 0xF];
            t += u'_';
        } else {
            t += c;
        }
    }
    // Replacement works byte by byte on the UTF-8. The bytes of a multi-byte sequence are all 0x80
    // or above, so they never match the four ASCII characters below.
    std::string utf8 = Utf16ToUtf8(t);
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        // The apostrophe is not replaced: every attribute this writer makes is quoted with double
        // quotes.
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// XlsxWriteNumber writes into buf and returns the end of what it wrote. CellBuffer::PutNumber
// reserves the same 32 bytes for it.
void AppendNumber(std::string& out, double v) {
    char buf[32];
    out.append(buf, XlsxWriteNumber(buf, v));
}

// A number as a string, for the attribute values that Styles and Sheet build with "+".
std::string Number(double v) {
    std::string out;
    AppendNumber(out, v);
    return out;
}

template <typename Int>
void AppendInt(std::string& out, Int v) {
    // 24 bytes hold any 64-bit integer with its sign, so to_chars cannot run out of room here.
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// Column letters are base 26 with no zero digit, then the row comes 1-based. Col 0 gives "A" and
// col 25 gives "Z". For col 26, c = 27: (27 - 1) % 26 = 0 gives 'A', then (27 - 1) / 26 = 1 gives
// another 'A', so "AA". Row 4, col 27 gives "AB5".
void AppendCellName(std::string& out, int row, int col) {
    char letters[8];
    char* p = letters + sizeof letters;
    // The letters come out last first, so they are written from the end of the buffer backwards.
    for (int c = col + 1; c > 0; c = (c - 1) / 26) *--p = char('A' + (c - 1) % 26);
    out.append(p, letters + sizeof letters);
    AppendInt(out, row + 1);
}

// AppendCellName into a fresh string, for names joined into attributes outside CellBuffer.
std::string CellName(int row, int col) {
    std::string out;
    AppendCellName(out, row, col);
    return out;
}

// Which ASCII characters a text holds as they stand: not the controls, nor
// what XML or the "_xHHHH_" escapes give a meaning.
constexpr std::array<bool, 128> kPlainAscii = [] {
    // Built at compile time. The zero-initialized array leaves the controls below 0x20 false. '_'
    // is false as well, so any text holding one goes through XmlText's lookalike check.
    std::array<bool, 128> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[size_t(c)] = c != '&' && c != '<' && c != '>' && c != '"' && c != '_';
    return plain;
}();

// A cell's element gathered on the stack and added to the sheet's text in
// one append: a sheet has millions of cells, and an append of a few bytes
// costs more than its bytes. Pieces that do not fit go through as they come.
class CellBuffer {
public:
    // out is held by reference and must outlive the buffer. The destructor flushes what is left,
    // so bytes reach out when the buffer leaves scope rather than at each Put.
    explicit CellBuffer(std::string& out) : out_(out) {}
    ~CellBuffer() { Flush(); }
    CellBuffer(const CellBuffer&) = delete;
    CellBuffer& operator=(const CellBuffer&) = delete;

    // A piece longer than the room left flushes the buffer first. A piece longer than the whole
    // buffer then goes straight to out, and order is kept because nothing is appended while
    // earlier bytes are still held.
    void Put(std::string_view s) {
        if (s.size() > Room()) {
            Flush();
            if (s.size() > sizeof buf_) {
                out_ += s;
                return;
            }
        }
        std::memcpy(p_, s.data(), s.size());
        p_ += s.size();
    }
    // Reserve flushes when fewer than n bytes are left, so each Put writes into at least the room
    // it asked for.
    void Put(char c) {
        Reserve(1);
        *p_++ = c;
    }
    template <typename Int>
    void PutInt(Int v) {
        // 24 bytes hold any integer used here, so to_chars fits within p_ + 24.
        Reserve(24);
        p_ = std::to_chars(p_, p_ + 24, v).ptr;
    }
    void PutNumber(double v) {
        Reserve(32);
        p_ = XlsxWriteNumber(p_, v);
    }
    // A cell's name: the column's letters, then the row's number.
    void PutCellName(int row, int col) {
        // Eight bytes for the letters and twelve for the row's digits. The letters are written
        // first to last and then reversed in place: col 27 writes "BA", which becomes "AB".
        Reserve(8 + 12);
        char* const start = p_;
        for (int c = col + 1; c > 0; c = (c - 1) / 26) *p_++ = char('A' + (c - 1) % 26);
        std::reverse(start, p_);
        p_ = std::to_chars(p_, p_ + 12, row + 1).ptr;
    }
    // What XmlText makes of text: plain ASCII narrowed in the pass that
    // looks at it, anything else through XmlText.
    void PutXmlText(std::u16string_view text) {
        // A text longer than the whole buffer cannot be narrowed in place, so it goes to XmlText.
        if (text.size() <= sizeof buf_) {
            Reserve(text.size());
            // Characters are narrowed through w while p_ stays put. When one that is not plain
            // ASCII turns up, the bytes already written past p_ are left to be overwritten, and
            // the whole text is written again through XmlText.
            char* w = p_;
            for (const char16_t c : text) {
                if (c >= 0x80 || !kPlainAscii[c]) {
                    w = nullptr;
                    break;
                }
                *w++ = char(c);
            }
            if (w) {
                p_ = w;
                return;
            }
        }
        // Flushing first puts what the buffer holds ahead of XmlText's output, keeping the
        // element's bytes in order.
        Flush();
        out_ += XmlText(text);
    }

private:
    // The bytes free between p_ and the end of buf_.
    size_t Room() const { return size_t(buf_ + sizeof buf_ - p_); }
    void Reserve(size_t n) {
        if (Room() < n) Flush();
    }
    // Appends the held bytes and starts again at the buffer's head. Reserve, Put, PutXmlText and
    // the destructor call it.
    void Flush() {
        out_.append(buf_, size_t(p_ - buf_));
        p_ = buf_;
    }

    std::string& out_;
    // The bound on a piece held. Longer pieces bypass the buffer in Put and PutXmlText.
    char buf_[256];
    char* p_ = buf_;
};

// ---- Styles ------------------------------------------------------------------------------

constexpr const char* kPatterns[] = {
    "none",     "solid",     "mediumGray",   "darkGray",    "lightGray",       "darkHorizontal", "darkVertical",
    "darkDown", "darkUp",    "darkGrid",     "darkTrellis", "lightHorizontal", "lightVertical",  "lightDown",
    "lightUp",  "lightGrid", "lightTrellis", "gray125",     "gray0625",
};
// Indexed by a style's border line. A line of 0 is written as an empty side element instead.
constexpr const char* kLines[] = {"none", "thin", "medium", "dashed", "dotted", "thick", "double", "hair"};
// Indexed by StyleHAlign as it stands.
constexpr const char* kHorizontal[] = {"general", "left",    "center",           "right",
                                       "fill",    "justify", "centerContinuous", "distributed"};
// Styles clamps StyleVAlign to the last entry, so any larger value is written as "distributed".
constexpr const char* kVertical[] = {"top", "center", "bottom", "justify", "distributed"};

// Our number format -> its numFmtId: Excel's own for those that say the
// same whatever the locale, a custom id (with its code) for the rest.
int NumFmtId(int32_t format) {
    // Five of our formats map to fixed built-in ids: 0, 1, 2, 10 and 49. Every other index is
    // offset by kFirstCustomNumFmt, and Styles writes a numFmt element with its code only for
    // those.
    switch (format) {
        case kFmtGeneral: return 0;
        case kFmtInteger: return 1;
        case kFmtFixed2: return 2;
        case kFmtPercent: return 10;
        case kFmtText: return 49;
        default: return kFirstCustomNumFmt + format;
    }
}

// An indexed palette color element: Color("fgColor", 64) gives <fgColor indexed="64"/>.
std::string Color(const char* element, int index) {
    return std::string("<") + element + " indexed=\"" + std::to_string(index) + "\"/>";
}

// Builds each part as text and packs it into a zip held in memory. Run fixes the order, because
// the shared strings and first-caller table that sheets fill are read by parts made after them.
class Writer {
public:
    explicit Writer(WorkbookDoc& doc) : doc_(doc) {}
    bool Run(std::vector<uint8_t>& out);

private:
    std::string Styles();
    std::string Workbook(bool tasks);
    std::string Sheet(Worksheet& sheet, bool active);
    std::string TaskSheet();
    std::string SharedStrings();
    void Cell(std::string& x, const Worksheet& sheet, int row, int col, const CellRecord& cell, int style);
    int StringIndex(std::u16string_view text);
    bool FormulaText(const uint8_t* program, int column, int row, bool name, std::u16string& text);
    bool CellFormulaText(uint32_t id, const uint8_t* program, int column, int row, std::u16string& text);
    void NoteNameCalls(const uint8_t* program, int32_t sheet);
    std::vector<int32_t> NameScopes();

    WorkbookDoc& doc_;
    // With names of one text (a file's names of single sheets), the first
    // sheet whose formulas call each name; else empty.
    std::vector<int32_t> firstCaller_;
    // Maps each text to its index in strings_, so each distinct text is stored once in the
    // shared-strings part. Cell and TaskSheet fill it.
    std::unordered_map<std::u16string, int> stringIndex_;
    // The shared strings in the order first met; the position of each is its index.
    std::vector<std::u16string> strings_;
    // Token buffer reused by FormulaText for every program.
    std::vector<uint8_t> tokens_;
    std::u16string formula_;  // a cell's formula text, its room kept from cell to cell
    // The last formula written in each column of the sheet being written.
    // A formula filled down or across runs the same program as the cell
    // above or to the left, and its text is theirs with the relative
    // references moved: made so, it is not translated again.
    struct LastFormula {
        // The pool id of the cell's program. The next cell's id is compared with it to see whether
        // the same program runs there.
        uint32_t program = 0;
        int row = -1, column = -1;  // row -1: none
        // The text written for that cell, which is the base a later cell's text is moved from.
        std::u16string text;
        bool parsed = false;  // parts read from the text (when it is first moved)
        // The references that XlsxFormulaToPtgs found in text. movable is set false when the text
        // could not be read.
        XlsxRelativeParts parts;
    };
    // One entry per column, reset to kColumnCount empty entries at the start of each sheet.
    std::vector<LastFormula> lastFormulas_;
    // Scratch tokens used only while parsing a base text into its parts.
    std::vector<uint8_t> partsTokens_;
    // Scratch for the moved parts. It is swapped into the column's entry, so storage passes back
    // and forth instead of being allocated per cell.
    XlsxRelativeParts movedParts_;
};

// emplace inserts only when the text is new: "a", "b", "a" give 0, 1, 0, and strings_ holds "a"
// and "b".
int Writer::StringIndex(std::u16string_view text) {
    auto [it, added] = stringIndex_.emplace(std::u16string(text), int(strings_.size()));
    if (added) strings_.emplace_back(text);
    return it->second;
}

// Turns a program into tokens placed at (column, row), then into formula text. It returns false
// when the program is null or either step fails. Names pass name = true at (0, 0).
bool Writer::FormulaText(const uint8_t* program, int column, int row, bool name, std::u16string& text) {
    if (!program ||
        !CodeToPtgs(*doc_.session, uint16_t(column), uint16_t(row), program, tokens_, false, name, doc_.codePage, true))
        return false;
    return PtgsToXlsxFormula(tokens_.data(), tokens_.size(), doc_, text);
}

bool Writer::CellFormulaText(uint32_t id, const uint8_t* program, int column, int row, std::u16string& text) {
    // This column's entry. Whatever the cell gets becomes the base for the next formula below it.
    LastFormula& here = lastFormulas_[size_t(column)];
    // The cell above, then the one to the left.
    for (int from : {column, column - 1}) {
        if (from < 0) continue;
        LastFormula& last = lastFormulas_[size_t(from)];
        if (last.row < 0 || last.program != id) continue;
        // A base text is parsed only the first time something is moved from it, so a formula used
        // once is never parsed.
        if (!last.parsed) {
            // Names and other sheets are not looked up: a text that names
            // them is translated at each cell.
            XlsxFormulaNames plain;
            last.parsed = true;
            // The text was made by this writer, so it is parsed with an empty XlsxFormulaNames. A
            // text the parse refuses is marked not movable in its parts.
            if (!XlsxFormulaToPtgs(last.text, plain, partsTokens_, &last.parts)) last.parts.movable = false;
        }
        // The shift is this cell's offset from the base: a base at B2 and this cell at B5 give (3,
        // 0). A failed move tries the next base, then falls through to full translation.
        if (!XlsxMoveText(last.text, last.parts, row - last.row, column - last.column, text, movedParts_)) continue;
        here.program = id;
        here.row = row;
        here.column = column;
        here.text = text;
        here.parsed = true;
        // The moved parts become this entry's, so the next cell below moves from them without
        // parsing again. The old parts go to movedParts_ for reuse.
        std::swap(here.parts, movedParts_);
        return true;
    }
    // Full translation. The entry's text is parsed later only if another cell moves from it.
    if (!FormulaText(program, column, row, false, text)) return false;
    here.program = id;
    here.row = row;
    here.column = column;
    here.text = text;
    here.parsed = false;
    return true;
}

// Records, for each name a program calls, the first sheet whose formulas call it. Sheets are
// written in order, so that is the lowest calling index. It does anything only when Run found two
// names sharing a text.
void Writer::NoteNameCalls(const uint8_t* program, int32_t sheet) {
    if (firstCaller_.empty() || !program) return;
    const uint8_t* code = CodeBlobCode(program);
    ForEachToken(code, CodeBlobLength(program), [&](uint32_t pos, uint8_t op) {
        if (op != kOpName) return true;
        // The called name's index is the little-endian 16-bit value right after the opcode.
        const uint16_t called = le::ReadU16(code + pos + 1);
        // Only the first call is kept; -1 marks a name not called yet.
        if (called < firstCaller_.size() && firstCaller_[called] < 0) firstCaller_[called] = sheet;
        return true;
    });
}

// Each name's scope in the file: the workbook (-1), a sheet, or kNoScope
// (left out: a deleted sheet's name, or a print area the sheet now holds).
// A workbook holds one name of a text in each scope; a name whose text its
// scope already has (names read by older versions all belonged to the
// workbook) goes to a sheet of its own: the first whose formulas call it
// (they then find it again), else the one its own reference names, else the
// first free one; with none free it is left out.
std::vector<int32_t> Writer::NameScopes() {
    // Every scope starts as kNoScope, so a name skipped below is left out of the file.
    const int32_t count = doc_.names ? doc_.names->size : 0;
    std::vector<int32_t> scopes(size_t(count), kNoScope);
    std::set<std::pair<std::u16string, int32_t>> taken;
    for (int32_t i = 0; i < count; ++i) {
        const DefinedName& n = (*doc_.names)[i];
        const Worksheet* sheet = WorkbookSheet(doc_, n.sheet);
        // A print area of a sheet with printAreaSet is skipped here because Workbook writes it
        // from PrintAreaProgram instead.
        if (!n.name || !n.program || n.sheet == kNoScope ||
            (sheet && sheet->print.printAreaSet && IsBuiltInName(n, kPrintAreaCode)))
            continue;
        // Texts are compared in lowercase, so "Rate" and "rate" clash within one scope.
        const std::u16string key = ToLower(n.name);
        // The first name of a text keeps its own scope. With two workbook names "Rate", the first
        // gets -1 and the second goes to the candidates.
        if (taken.insert({key, n.sheet}).second) {
            scopes[size_t(i)] = n.sheet;
            continue;
        }
        // Candidates in order of preference; the first scope that holds no name of this text wins.
        // The second "Rate", first called from sheet 2, goes to 2. If it is never called and has
        // no 3-D reference, it goes to sheet 0, or to sheet 1 if sheet 0 already holds a "Rate".
        std::vector<int32_t> candidates;
        if (size_t(i) < firstCaller_.size() && firstCaller_[size_t(i)] >= 0)
            candidates.push_back(firstCaller_[size_t(i)]);
        if (n.program)
            ForEachToken(CodeBlobCode(n.program), CodeBlobLength(n.program), [&](uint32_t pos, uint8_t op) {
                if (op != kOpCell3D && op != kOpRange3D) return true;
                // The byte three past the opcode of the first 3-D reference, read as a sheet
                // index. Only the first such reference counts.
                candidates.push_back(CodeBlobCode(n.program)[pos + 3]);  // the first sheet
                return false;
            });
        // Every sheet in order, as the last resort. A name whose text every scope already holds
        // keeps kNoScope.
        for (int32_t sheet = 0; sheet < doc_.sheets.size; ++sheet) candidates.push_back(sheet);
        scopes[size_t(i)] = kNoScope;
        for (int32_t sheet : candidates)
            if (sheet >= 0 && sheet < doc_.sheets.size && taken.insert({key, sheet}).second) {
                scopes[size_t(i)] = sheet;
                break;
            }
    }
    return scopes;
}

// Writes custom number formats, fonts, the fills and borders gathered from the cell styles, then
// one xf per cell style. xf i is written from doc_.styles[i].
std::string Writer::Styles() {
    std::string x = std::string(kXmlHead) + "<styleSheet xmlns=\"" + kMainNs + "\">";
    std::string formats;
    int customCount = 0;
    for (int32_t i = 0; i < doc_.numberFormats.size; ++i) {
        // Built-in ids need no numFmt element.
        if (NumFmtId(i) < kFirstCustomNumFmt) continue;
        formats += "<numFmt numFmtId=\"" + std::to_string(NumFmtId(i)) + "\" formatCode=\"" +
                   XmlText(NumberFormatToCode(doc_.numberFormats[i])) + "\"/>";
        ++customCount;
    }
    if (customCount) x += "<numFmts count=\"" + std::to_string(customCount) + "\">" + formats + "</numFmts>";

    // At least one font is counted, since the base xf and the fallback xf refer to font 0. With no
    // fonts, the default written below fills the slot.
    x += "<fonts count=\"" + std::to_string(std::max<int32_t>(doc_.fonts.size, 1)) + "\">";
    for (int32_t i = 0; i < doc_.fonts.size; ++i) {
        const FontRec& f = doc_.fonts[i];
        x += "<font>";
        // Weights of 600 and above are written bold; lighter ones are plain.
        if (f.weight >= 600) x += "<b/>";
        if (f.attributes & kFontItalic) x += "<i/>";
        if (f.attributes & kFontStrikeOut) x += "<strike/>";
        if (f.underline == 1) x += "<u/>";
        else if (f.underline == 2) x += "<u val=\"double\"/>";
        else if (f.underline == 0x21) x += "<u val=\"singleAccounting\"/>";
        else if (f.underline == 0x22) x += "<u val=\"doubleAccounting\"/>";
        // Height is in twentieths of a point: 200 gives a size of 10.
        x += "<sz val=\"" + Number(f.height / 20.0) + "\"/>";
        // Only indexed palette colors below 64 are written. The automatic color and any others
        // leave the element out.
        if (f.color != kAutomaticColor && f.color < 64) x += Color("color", f.color);
        // The face is bounded by both its length and the array, then cut at the first NUL.
        std::u16string face(f.face, std::min<size_t>(f.faceLength, std::size(f.face)));
        face = face.substr(0, face.find(u'\0'));
        if (!face.empty()) x += "<name val=\"" + XmlText(face) + "\"/>";
        // The format keeps the family alone (0-14), the high four bits of
        // the pitch-and-family byte.
        const int family = f.pitchAndFamily >> 4;
        // A pitchAndFamily of 0x22 gives family 2; family 0 is not written.
        if (family > 0 && family <= 14) x += "<family val=\"" + std::to_string(family) + "\"/>";
        // A charset of 0 is not written.
        if (f.charSet) x += "<charset val=\"" + std::to_string(f.charSet) + "\"/>";
        x += "</font>";
    }
    if (doc_.fonts.size == 0) x += "<font><sz val=\"10\"/><name val=\"Arial\"/></font>";
    x += "</fonts>";

    // Fills and borders, each distinct one once; Excel expects the first
    // two fills to be none and gray125.
    std::map<std::tuple<int, int, int>, int> fills;
    // Fill 0 is none and fill 1 is gray125. Fills found in the styles are numbered from 2 in the
    // order first met.
    std::string fillXml =
        "<fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>";
    // Border 0 is the empty border. Borders found in the styles are numbered from 1.
    std::map<std::vector<int>, int> borders;
    std::string borderXml = "<border><left/><right/><top/><bottom/><diagonal/></border>";
    // For each style, its fill id and border id, read back when its xf is written.
    std::vector<std::pair<int, int>> fillBorder;
    for (int32_t i = 0; i < doc_.styles.size; ++i) {
        const CellStyle& s = doc_.styles[i];
        const auto fillKey = std::make_tuple(StylePattern(s), StylePatternColor(s), StyleBackgroundColor(s));
        auto f = fills.find(fillKey);
        if (f == fills.end()) {
            // Each new id comes from the size before insertion: the first new fill gets 2, the
            // next 3.
            f = fills.emplace(fillKey, int(fills.size()) + 2).first;
            // A pattern past the table is written as "none".
            const int pattern = StylePattern(s) < int(std::size(kPatterns)) ? StylePattern(s) : 0;
            fillXml += std::string("<fill><patternFill patternType=\"") + kPatterns[pattern] + "\">" +
                       Color("fgColor", StylePatternColor(s)) + Color("bgColor", StyleBackgroundColor(s)) +
                       "</patternFill></fill>";
        }
        // Four line kinds, then four colors, each in the order left, right, top, bottom. The loop
        // below reads side k's color at k + 4.
        const std::vector<int> borderKey = {StyleLeftBorder(s),     StyleRightBorder(s),      StyleTopBorder(s),
                                            StyleBottomBorder(s),   StyleLeftBorderColor(s),  StyleRightBorderColor(s),
                                            StyleTopBorderColor(s), StyleBottomBorderColor(s)};
        auto b = borders.find(borderKey);
        if (b == borders.end()) {
            b = borders.emplace(borderKey, int(borders.size()) + 1).first;
            borderXml += "<border>";
            static const char* const kSides[] = {"left", "right", "top", "bottom"};
            for (int side = 0; side < 4; ++side) {
                const int line = borderKey[size_t(side)];
                // A side whose line is 0 gets an empty element and no color.
                if (line == 0) {
                    borderXml += std::string("<") + kSides[side] + "/>";
                    continue;
                }
                borderXml += std::string("<") + kSides[side] + " style=\"" + kLines[line] + "\">" +
                             Color("color", borderKey[size_t(side) + 4]) + "</" + kSides[side] + ">";
            }
            borderXml += "<diagonal/></border>";
        }
        fillBorder.push_back({f->second, b->second});
    }
    // The counts include the reserved entries: two fills and one border.
    x += "<fills count=\"" + std::to_string(fills.size() + 2) + "\">" + fillXml + "</fills>";
    x += "<borders count=\"" + std::to_string(borders.size() + 1) + "\">" + borderXml + "</borders>";
    // One base format, which every cell xf refers to through xfId 0.
    x += "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
    // At least one xf is counted, with the fallback written below when the workbook has no styles.
    x += "<cellXfs count=\"" + std::to_string(std::max<int32_t>(doc_.styles.size, 1)) + "\">";
    for (int32_t i = 0; i < doc_.styles.size; ++i) {
        const CellStyle& s = doc_.styles[i];
        // A number format out of range falls back to index 0, General. A font out of range falls
        // back to font 0.
        const int format = StyleNumberFormat(s) < doc_.numberFormats.size ? StyleNumberFormat(s) : 0;
        const int font = StyleFont(s) < std::max<int32_t>(doc_.fonts.size, 1) ? StyleFont(s) : 0;
        // Bits 8 and 9 of w[7] hold the orientation. 2 is written as a rotation of 90 and 3 as
        // 255, vertical stacked text; 0 and 1 write no rotation.
        const int orientation = (s.w[7] >> 8) & 3;
        x += "<xf numFmtId=\"" + std::to_string(NumFmtId(format)) + "\" fontId=\"" + std::to_string(font) +
             "\" fillId=\"" + std::to_string(fillBorder[size_t(i)].first) + "\" borderId=\"" +
             std::to_string(fillBorder[size_t(i)].second) +
             "\" xfId=\"0\" applyNumberFormat=\"1\" applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\" "
             "applyAlignment=\"1\" applyProtection=\"1\">";
        // Horizontal alignment indexes its table as it stands; vertical alignment is clamped to
        // its table.
        x += std::string("<alignment horizontal=\"") + kHorizontal[StyleHAlign(s)] + "\" vertical=\"" +
             kVertical[std::min(StyleVAlign(s), int(std::size(kVertical)) - 1)] + "\"";
        if (StyleWrap(s)) x += " wrapText=\"1\"";
        if (orientation == 2) x += " textRotation=\"90\"";
        else if (orientation == 3) x += " textRotation=\"255\"";
        // locked and hidden are written on every xf, whether set or not.
        x += "/><protection locked=\"" + std::string(StyleLocked(s) ? "1" : "0") + "\" hidden=\"" +
             (StyleHidden(s) ? "1" : "0") + "\"/></xf>";
    }
    if (doc_.styles.size == 0) x += "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    // One named style, Normal, over base xf 0.
    x += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";
    x += "</styleSheet>";
    return x;
}

// Writes the workbook part: properties, the active tab, the sheet list with the task sheet last
// when tasks is set, the defined names and the calculation settings.
std::string Writer::Workbook(bool tasks) {
    std::string x = std::string(kXmlHead) + "<workbook xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs + "\">";
    // In the 1904 system, Cell shifts date serials by k1904DateOffset to match.
    x += doc_.date1904 ? "<workbookPr date1904=\"1\"/>" : "<workbookPr/>";
    if (doc_.protectedFlag) x += "<workbookProtection lockStructure=\"1\"/>";
    // The active sheet's index, or 0 when there is no active sheet.
    x += "<bookViews><workbookView activeTab=\"" + std::to_string(doc_.activeSheet ? doc_.activeSheet->index : 0) +
         "\"/></bookViews><sheets>";
    const int32_t count = doc_.sheets.size + (tasks ? 1 : 0);
    for (int32_t i = 0; i < count; ++i) {
        // The task sheet takes the index after the last sheet and is always hidden.
        const std::u16string name = i < doc_.sheets.size ? doc_.sheets[i]->name : kTaskSheetName;
        const uint8_t visibility = i < doc_.sheets.size ? doc_.sheets[i]->visibility : uint8_t(kSheetHidden);
        // sheetId and r:id are both i + 1, matching the relationships Run writes (rId1 targets
        // sheet1.xml, and so on).
        x += "<sheet name=\"" + XmlText(name) + "\" sheetId=\"" + std::to_string(i + 1) + "\"" +
             (visibility == kSheetHidden       ? " state=\"hidden\""
              : visibility == kSheetVeryHidden ? " state=\"veryHidden\""
                                               : "") +
             " r:id=\"rId" + std::to_string(i + 1) + "\"/>";
    }
    x += "</sheets>";
    std::string names;
    // NameScopes reads firstCaller_, which is complete only once every sheet has been written.
    // That is why Run adds the workbook part after the sheets.
    const std::vector<int32_t> scopes = NameScopes();
    // Each name is translated at (0, 0) as a name. One that does not translate is left out, and
    // nothing reports it.
    auto add = [&](const std::u16string& stored, int32_t scope, const uint8_t* program) {
        std::u16string text;
        if (!FormulaText(program, 0, 0, true, text)) return;
        std::u16string name = stored;
        // A stored one-character name with a built-in text is written with the "_xlnm." prefix,
        // the form the reader strips back to the code.
        if (name.size() == 1 && BuiltInNameText(name[0])) name = u"_xlnm." + std::u16string(BuiltInNameText(name[0]));
        names += "<definedName name=\"" + XmlText(name) + "\"";
        // A sheet scope is written as localSheetId; a workbook name (-1) gets none.
        if (scope >= 0) names += " localSheetId=\"" + std::to_string(scope) + "\"";
        names += ">" + XmlText(text) + "</definedName>";
    };
    for (int32_t i = 0; doc_.names && i < doc_.names->size; ++i)
        if (scopes[size_t(i)] != kNoScope) add((*doc_.names)[i].name, scopes[size_t(i)], (*doc_.names)[i].program);
    // Print areas come from each sheet's settings and are scoped to that sheet. Each program is
    // freed once it has been translated.
    for (int32_t i = 0; i < doc_.sheets.size; ++i) {
        uint8_t* area = PrintAreaProgram(doc_, i);
        if (area) add(std::u16string(1, kPrintAreaCode), i, area);
        FreeCodeBlob(area);
    }
    if (!names.empty()) x += "<definedNames>" + names + "</definedNames>";
    // fullCalcOnLoad asks the program opening the file to recalculate. The reader in xlsxread.cpp
    // turns it into notes.recalculate.
    x += "<calcPr calcId=\"0\" fullCalcOnLoad=\"1\"/></workbook>";
    return x;
}

void Writer::Cell(std::string& x, const Worksheet& sheet, int row, int col, const CellRecord& cell, int style) {
    // Each cell is gathered on the stack: a sheet has millions of them.
    CellBuffer b(x);
    // Writes the start tag up to its type, with the cell's name and, for style 5, an s attribute
    // of 5.
    auto head = [&] {
        b.Put("<c r=\""sv);
        b.PutCellName(row, col);
        b.Put('"');
        if (style > 0) {
            b.Put(" s=\""sv);
            b.PutInt(style);
            b.Put('"');
        }
    };
    // A formula's element; an array formula's names its range.
    auto formulaElement = [&](const std::u16string& formula, const std::u16string& arrayRange) {
        b.Put("<f"sv);
        if (!arrayRange.empty()) {
            b.Put(" t=\"array\" ref=\""sv);
            b.PutXmlText(arrayRange);
            b.Put('"');
        }
        b.Put('>');
        b.PutXmlText(formula);
        b.Put("</f>"sv);
    };
    // Writes a value, preceded by the formula when one is given, and always closes the element.
    auto value = [&](const CellValue& v, const std::u16string* formula, const std::u16string& arrayRange = {}) {
        head();
        // The type attribute closes the start tag, so the formula element comes straight after it,
        // before the value.
        auto withFormula = [&](std::string_view type) {
            b.Put(type);
            if (formula) formulaElement(*formula, arrayRange);
        };
        switch (v.Type()) {
            case kValueBool:
                withFormula(" t=\"b\">");
                b.Put(v.Bool() ? "<v>1</v></c>"sv : "<v>0</v></c>"sv);
                return;
            case kValueError: {
                // An error code with no text is written as #N/A.
                const char16_t* e = XlsxErrorText(v.ErrorCode());
                withFormula(" t=\"e\">");
                b.Put("<v>"sv);
                b.PutXmlText(e ? e : u"#N/A");
                b.Put("</v></c>"sv);
                return;
            }
            case kValueText: {
                const WCHAR* t = ValueText(*doc_.session, v);
                // A constant text is written as a shared-string index. A formula's text result is
                // written inline as t="str", the type SpreadsheetML gives string formula results.
                if (!formula) {
                    b.Put(" t=\"s\"><v>"sv);
                    b.PutInt(StringIndex(t ? t : u""));
                } else {
                    withFormula(" t=\"str\">");
                    b.Put("<v>"sv);
                    b.PutXmlText(t ? t : u"");
                }
                b.Put("</v></c>"sv);
                return;
            }
            case kValueNumber:
            case kValueDate:
                withFormula(">");
                b.Put("<v>"sv);
                // Date serials are stored in the 1900 system. In a 1904 workbook each one is
                // shifted by k1904DateOffset, while plain numbers are left unchanged.
                b.PutNumber(v.Type() == kValueDate && doc_.date1904 ? v.Number() - k1904DateOffset : v.Number());
                b.Put("</v></c>"sv);
                return;
            case kValueInteger:
                withFormula(">");
                b.Put("<v>"sv);
                b.PutInt(v.Integer());
                b.Put("</v></c>"sv);
                return;
            // Any other type, such as an empty formula result, writes no value element, only the
            // formula if there is one.
            default:
                withFormula(">");
                b.Put("</c>"sv);
                return;
        }
    };
    const CellValue& v = cell.value;
    if (v.Type() != kValueFormula) {
        // An empty cell is still written, as a self-closing element that keeps its style.
        if (v.Type() == kValueEmpty) {
            head();
            b.Put("/>"sv);
        } else {
            value(v, nullptr);
        }
        return;
    }
    const FormulaRec* f = v.Formula();
    // A formula value without its record writes nothing at all.
    if (!f) return;
    // The program is kept in the session's formula pool under f->program.
    const auto* program = static_cast<const uint8_t*>(PoolItem(doc_.session->formulaPool, int32_t(f->program)));
    if (IsKeptFormula(program)) {
        // Another program's formula goes back as it came, with the value it
        // stored (none where it stored none).
        const std::u16string range = KeptFormulaArrayRange(*doc_.session, program);
        const std::u16string text = KeptFormulaText(*doc_.session, program);
        if (KeptFormulaHasValue(program)) {
            value(f->result, &text, range);
        } else {
            head();
            b.Put('>');
            formulaElement(text, range);
            b.Put("</c>"sv);
        }
        return;
    }
    // Name calls are noted before the text is made, whether or not the translation succeeds.
    NoteNameCalls(program, sheet.index);
    // formula_ keeps its storage from cell to cell. When translation fails, the stored result is
    // written alone.
    if (CellFormulaText(f->program, program, col, row, formula_)) value(f->result, &formula_);
    else value(f->result, nullptr);  // kept as its value
}

std::string Writer::Sheet(Worksheet& sheet, bool active) {
    // A program's text depends on the sheet it stands on (references to it
    // go without its name).
    lastFormulas_.assign(size_t(kColumnCount), LastFormula());
    std::string x = std::string(kXmlHead) + "<worksheet xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs + "\">";
    // The last row and column holding values give the dimension; with no values it is just A1.
    const int lastRow = SheetLastValueRow(sheet, -1), lastCol = SheetLastValueColumn(sheet);
    x += "<dimension ref=\"A1" + (lastRow >= 0 && lastCol >= 0 ? ":" + CellName(lastRow, lastCol) : "") + "\"/>";

    // The view.
    const bool frozen = sheet.columnsFrozen || sheet.rowsFrozen;
    // With frozen rows the view's top row is the first frozen row; otherwise it is the scrolled
    // top row.
    const int top = sheet.rowsFrozen ? sheet.firstFrozenRow : sheet.topRow;
    const int left = sheet.columnsFrozen ? sheet.firstFrozenColumn : sheet.leftColumn;
    x += "<sheetViews><sheetView";
    if (active) x += " tabSelected=\"1\"";
    if (!sheet.showGridlines) x += " showGridLines=\"0\"";
    if (!sheet.showHeaders) x += " showRowColHeaders=\"0\"";
    if (!sheet.showZeros) x += " showZeros=\"0\"";
    if (sheet.zoom != 100) x += " zoomScale=\"" + std::to_string(sheet.zoom) + "\"";
    // topLeftCell is written only when the view is scrolled away from A1.
    if (top > 0 || left > 0) x += " topLeftCell=\"" + CellName(top, left) + "\"";
    x += " workbookViewId=\"0\">";
    std::string pane;
    if (frozen) {
        // The splits are the sizes of the frozen spans: frozen columns 0 to 1 give xSplit 2.
        const int xSplit = sheet.columnsFrozen ? sheet.lastFrozenColumn - sheet.firstFrozenColumn + 1 : 0;
        const int ySplit = sheet.rowsFrozen ? sheet.lastFrozenRow - sheet.firstFrozenRow + 1 : 0;
        // The pane past the freeze starts at the scrolled row or column, but never inside the
        // frozen span. Frozen rows 0 to 2 with topRow 1 give row 3.
        const int paneRow = sheet.rowsFrozen ? std::max(sheet.topRow, sheet.lastFrozenRow + 1) : top;
        const int paneCol = sheet.columnsFrozen ? std::max(sheet.leftColumn, sheet.lastFrozenColumn + 1) : left;
        // Both splits give bottomRight, columns alone give topRight and rows alone give
        // bottomLeft. The selection below names the same pane.
        pane = xSplit && ySplit ? "bottomRight" : xSplit ? "topRight" : "bottomLeft";
        x += "<pane";
        if (xSplit) x += " xSplit=\"" + std::to_string(xSplit) + "\"";
        if (ySplit) x += " ySplit=\"" + std::to_string(ySplit) + "\"";
        x += " topLeftCell=\"" + CellName(paneRow, paneCol) + "\" activePane=\"" + pane + "\" state=\"frozen\"/>";
    }
    const SheetSelection& sel = sheet.selection;
    // The active cell's row is masked with kLastRow and its column with 0xFF. The range's columns
    // are masked with 0xFF as well.
    x += "<selection" + (pane.empty() ? std::string() : " pane=\"" + pane + "\"") + " activeCell=\"" +
         CellName(sel.active.row & kLastRow, sel.active.col & 0xFF) + "\" sqref=\"" +
         CellName(sel.range.row1, sel.range.col1 & 0xFF) + ":" + CellName(sel.range.row2, sel.range.col2 & 0xFF) +
         "\"/></sheetView></sheetViews>";
    // Row height is in twentieths of a point and column width in 256ths of a character: 300 gives
    // 15 and 2560 gives 10.
    x += "<sheetFormatPr defaultRowHeight=\"" + Number(sheet.defaultRowHeight / 20.0) + "\" defaultColWidth=\"" +
         Number(sheet.columns.defaultWidth / 256.0) + "\"/>";

    std::string cols;
    int start = 0, last = 0;
    ColumnInfo info;
    // Each run is a span of columns sharing one ColumnInfo, written 1-based. Runs starting past
    // kLastColumn are not written.
    while (NextColumnInfoRun(sheet.columns, start, last, info) && start <= kLastColumn) {
        cols += "<col min=\"" + std::to_string(start + 1) + "\" max=\"" + std::to_string(last + 1) + "\" width=\"" +
                Number(info.width / 256.0) + "\" customWidth=\"1\"";
        if (info.flags & kColumnHidden) cols += " hidden=\"1\"";
        if (info.style > 0) cols += " style=\"" + std::to_string(info.style) + "\"";
        cols += "/>";
        // The next run is asked for from the column after this run's last.
        start = last + 1;
    }
    if (!cols.empty()) x += "<cols>" + cols + "</cols>";

    // Room for the cells at the outset, so that a large sheet's text is not
    // copied as it grows (a copy holds it twice); what is not written to
    // takes no memory.
    size_t cells = 0;
    // Only cells from each row's firstColumn on are counted, the same ones the loop below visits.
    for (int r = 0; r < sheet.rows.size; ++r)
        if (const RowRecord* row = sheet.rows[r])
            cells += size_t(std::max(row->cells.size - std::max<int>(row->firstColumn, 0), 0));
    // kCellRoom per cell, kRowRoom per row and 1024 bytes for the closing elements.
    x.reserve(x.size() + cells * kCellRoom + size_t(sheet.rows.size) * kRowRoom + 1024);
    x += "<sheetData>";
    for (int r = 0; r < sheet.rows.size; ++r) {
        const RowRecord* row = sheet.rows[r];
        // A row that RowWorthWriting refuses is left out with all its cells.
        if (!row || !RowWorthWriting(sheet, *row, r, lastRow)) continue;
        x += "<row r=\"" + std::to_string(r + 1) + "\"";
        const bool custom = row->flags & kRowCustomHeight;
        // A height is written when it is marked custom or differs from the default, and
        // customHeight only in the first case. The top bit is masked off before dividing.
        if (custom || row->height != sheet.defaultRowHeight)
            x += " ht=\"" + Number((row->height & 0x7FFF) / 20.0) + "\"" + (custom ? " customHeight=\"1\"" : "");
        if (row->flags & kRowHidden) x += " hidden=\"1\"";
        // A row style is written together with customFormat, so it applies to the row.
        if (row->style > 0) x += " s=\"" + std::to_string(row->style) + "\" customFormat=\"1\"";
        x += ">";
        for (int c = std::max<int>(row->firstColumn, 0); c < row->cells.size; ++c) {
            const CellRecord& cell = row->cells[c];
            // A negative style from CellStyleToWrite means the cell is not written.
            const int style = CellStyleToWrite(sheet, c, r, cell);
            if (style >= 0) Cell(x, sheet, r, c, cell, style);
        }
        x += "</row>";
    }
    x += "</sheetData>";
    // Only the sheet-protected flag is written, with no password.
    if (sheet.protectedFlag) x += "<sheetProtection sheet=\"1\"/>";
    x += "</worksheet>";
    return x;
}

// Rows are opened whenever a label's row changes, so the labels of one row must come together.
// Their texts join the shared strings of the other sheets.
std::string Writer::TaskSheet() {
    std::string x = std::string(kXmlHead) + "<worksheet xmlns=\"" + kMainNs + "\"><sheetData>";
    int lastRow = -1;
    for (const TaskSheetLabel& l : TaskSheetLabels(doc_)) {
        if (l.row != lastRow) {
            // Closes the previous row before opening the next; the last row is closed after the
            // loop.
            if (lastRow >= 0) x += "</row>";
            x += "<row r=\"" + std::to_string(l.row + 1) + "\">";
            lastRow = l.row;
        }
        x +=
            "<c r=\"" + CellName(l.row, l.column) + "\" t=\"s\"><v>" + std::to_string(StringIndex(l.text)) + "</v></c>";
    }
    if (lastRow >= 0) x += "</row>";
    return x + "</sheetData></worksheet>";
}

// Must be built after every sheet, because StringIndex adds strings while sheets are written.
std::string Writer::SharedStrings() {
    // Each text appears once, so count and uniqueCount are both the table's size.
    std::string x = std::string(kXmlHead) + "<sst xmlns=\"" + kMainNs + "\" count=\"" +
                    std::to_string(strings_.size()) + "\" uniqueCount=\"" + std::to_string(strings_.size()) + "\">";
    for (const std::u16string& s : strings_) {
        // Leading or trailing spaces, or a line feed, need xml:space="preserve"; without it a
        // reader may drop or fold them.
        const bool keepSpace =
            !s.empty() && (s.front() == u' ' || s.back() == u' ' || s.find(u'\n') != std::u16string::npos);
        x += std::string("<si><t") + (keepSpace ? " xml:space=\"preserve\"" : "") + ">" + XmlText(s) + "</t></si>";
    }
    return x + "</sst>";
}

bool Writer::Run(std::vector<uint8_t>& out) {
    // The task sheet is written only when the workbook has tasks.
    const bool tasks = doc_.tasks && HasWorkbookTasks(*doc_.tasks);
    std::set<std::u16string> texts;
    // Two names of one text, compared in lowercase, turn on first-caller tracking. Otherwise
    // firstCaller_ stays empty and NoteNameCalls does nothing.
    for (int32_t i = 0; doc_.names && i < doc_.names->size; ++i)
        if ((*doc_.names)[i].name && !texts.insert(ToLower((*doc_.names)[i].name)).second)
            firstCaller_.assign(size_t(doc_.names->size), -1);
    // Content types by extension for .rels and .xml, and by part name for the workbook, styles and
    // strings. The loop below adds each sheet's entry.
    std::string types =
        std::string(kXmlHead) +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
    // The workbook's relationships: sheet i as rId i+1, then styles and shared strings under fixed
    // ids.
    std::string rels = std::string(kXmlHead) + "<Relationships xmlns=\"" + kPackageRelNs + "\">";
    const int32_t count = doc_.sheets.size + (tasks ? 1 : 0);
    // Sheet i is the part sheet(i+1).xml; its relationship target is relative to xl/.
    auto sheetPart = [](int32_t i) { return "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml"; };
    for (int32_t i = 0; i < count; ++i) {
        types += "<Override PartName=\"/" + sheetPart(i) +
                 "\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        rels += "<Relationship Id=\"rId" + std::to_string(i + 1) + "\" Type=\"" + kRelNs +
                "/worksheet\" Target=\"worksheets/sheet" + std::to_string(i + 1) + ".xml\"/>";
    }
    rels += "<Relationship Id=\"rIdStyles\" Type=\"" + std::string(kRelNs) + "/styles\" Target=\"styles.xml\"/>";
    rels += "<Relationship Id=\"rIdStrings\" Type=\"" + std::string(kRelNs) +
            "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
    // Content types first, as readers that stream the package expect. Each
    // part is packed as soon as it is made: a sheet's text, a few times the
    // size of its cells, is not kept beside the next one's.
    ZipWriter zip;
    // The root relationship points to xl/workbook.xml as the officeDocument.
    bool ok = zip.Add("[Content_Types].xml", types + "</Types>") &&
              zip.Add("_rels/.rels", std::string(kXmlHead) + "<Relationships xmlns=\"" + kPackageRelNs +
                                         "\"><Relationship Id=\"rId1\" Type=\"" + kRelNs +
                                         "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    // Sheets go first because they fill firstCaller_ and the shared strings, which the workbook
    // and shared-strings parts then read. The task sheet comes last.
    for (int32_t i = 0; ok && i < count; ++i)
        ok = zip.Add(sheetPart(i),
                     i < doc_.sheets.size ? Sheet(*doc_.sheets[i], doc_.sheets[i] == doc_.activeSheet) : TaskSheet());
    // Any failing Add, or a failing Finish, is reported as out of memory.
    ok = ok && zip.Add("xl/workbook.xml", Workbook(tasks)) && zip.Add("xl/_rels/workbook.xml.rels", rels) &&
         zip.Add("xl/styles.xml", Styles()) && zip.Add("xl/sharedStrings.xml", SharedStrings()) && zip.Finish(out);
    if (!ok) SetAppError(kErrOutOfMemory);
    return ok;
}

}  // namespace

// Puts the package's bytes into out. On failure it returns false with the application error set.
bool SaveXlsxBytes(WorkbookDoc& doc, std::vector<uint8_t>& out) {
    Writer writer(doc);
    return writer.Run(out);
}

// The whole package is built before the file is touched, so nothing is written when building
// fails.
void WorkbookSaveXlsx(WorkbookDoc& doc, const WCHAR* path) {
    std::vector<uint8_t> bytes;
    if (!SaveXlsxBytes(doc, bytes)) return;
    SaveFileReplacing(path, [&](FileStream& stream) {
        // Written in blocks of at most 1 MiB, stopping once any error is pending. A failed write
        // sets kErrFileWrite only when no other error is already pending.
        for (size_t at = 0; at < bytes.size() && !AppErrorPending();) {
            const uint32_t n = uint32_t(std::min<size_t>(bytes.size() - at, size_t(1) << 20));
            if (!stream.Write(bytes.data() + at, n) && !AppErrorPending()) SetAppError(kErrFileWrite);
            at += n;
        }
    });
}
