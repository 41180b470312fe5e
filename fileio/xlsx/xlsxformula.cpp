// Formula texts of .xlsx files to BIFF8 tokens and BIFF5 tokens back to
// texts. The reader is a recursive-descent parser over Excel's precedence
// levels that writes the tokens in postfix order as it goes, as Excel's own
// token streams are laid out (If with its if and goto attributes, so that it
// becomes our jump form); the writer reads tokens onto a stack of texts.
#include "fileio/xlsx/xlsxformula.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "engine/formula/functable.h"
#include "engine/formula/functionids.h"
#include "engine/model/workbook.h"
#include "fileio/xls/biffptg_codes.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"

namespace {

// Set when the row is relative (no $). In BIFF8 tokens this flag sits in the column word; CellText
// reads it from the BIFF5 row word.
constexpr uint16_t kRowRel = 0x8000;
constexpr uint16_t kColRel = 0x4000;

// Excel's grid: 1,048,576 rows and 16,384 columns. BIFF8 rows are 16-bit:
// a range reaching further is cut there (we keep 16,384 rows anyway).
constexpr int64_t kExcelRows = 1048576;
// Column letters past XFD, which is 16,384, are refused.
constexpr int kExcelColumns = 16384;
// The largest 0-based row a BIFF8 token can hold.
constexpr int kBiff8LastRow = 0xFFFF;

// Texts longer than this are refused before parsing begins.
constexpr size_t kTextMax = 16384;  // Excel's formulas hold 8,192 characters
// Shared by Expression, unary signs and function calls, so deeply nested input fails rather than
// exhausting the stack.
constexpr int kDepthMax = 200;      // nesting the parser follows

constexpr struct {
    uint32_t code;
    const char16_t* text;
} kErrors[] = {
    {kValueErrNull, u"#NULL!"}, {kValueErrDiv0, u"#DIV/0!"}, {kValueErrValue, u"#VALUE!"}, {kValueErrRef, u"#REF!"},
    {kValueErrName, u"#NAME?"}, {kValueErrNum, u"#NUM!"},    {kValueErrNA, u"#N/A"},
};

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Characters of names, sheet names and references outside quotes.
bool IsNameChar(char16_t c) {
    // Every code unit from 0x80 up counts as a name character, so non-ASCII names and sheet names
    // parse as words.
    return IsAsciiLetter(c) || IsDigit(c) || c == u'_' || c == u'.' || c == u'\\' || c == u'?' || c >= 0x80;
}
// ASCII only; used for column letters and the TRUE/FALSE byte.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToUpper16(a[i]) != ToUpper16(b[i])) return false;
    return true;
}

// What a worksheet function is called in .xlsx texts; empty when they do
// not know it.
std::u16string XlsxFunctionName(const FunctionEntry& e) {
    // Anything that is not a worksheet function, or is marked XlsxName::None, gives empty text.
    // PtgsToXlsxFormula fails on empty text.
    if (e.kind != FunctionKind::WorksheetFunction || e.xlsx == XlsxName::None) return {};
    std::u16string name = ToUpper(e.xlsxName ? e.xlsxName : e.name);
    return e.xlsx == XlsxName::Future ? kXlsxFuturePrefix + name : name;
}

// Our worksheet functions by their .xlsx names in capitals. A function Excel
// added after 2007 is also found without its prefix, as some writers leave it.
const std::unordered_map<std::u16string, int32_t>& FunctionsByName() {
    // Built once, on first use, and never freed.
    static const auto* map = [] {
        auto* m = new std::unordered_map<std::u16string, int32_t>;
        const std::u16string prefix = ToUpper(kXlsxFuturePrefix);
        for (int32_t id = 0; id < kFunctionCount; ++id) {
            const std::u16string name = ToUpper(XlsxFunctionName(FunctionTable[id]));
            if (name.empty()) continue;
            m->emplace(name, id);
            // emplace keeps an existing key. An unprefixed name that another function already
            // holds keeps that function.
            if (name.starts_with(prefix)) m->emplace(name.substr(prefix.size()), id);
        }
        return m;
    }();
    return *map;
}

// One corner of a reference: row or column -1 for a whole column or row;
// where its column letters and row digits stand in the text.
struct Corner {
    // -1 here means a whole column; col -1 means a whole row. ReadCorner leaves the field
    // untouched when `want` skips it.
    int64_t row = -1;
    int col = -1;
    bool rowAbs = false;
    bool colAbs = false;
    // Positions of the letters and digits, past any $. NoteParts records these spans for moving
    // the text.
    size_t colAt = 0, colEnd = 0, rowAt = 0, rowEnd = 0;
};

class Parser {
public:
    Parser(std::u16string_view text, XlsxFormulaNames& names, std::vector<uint8_t>& out, XlsxRelativeParts* parts)
        : s_(text), names_(names), out_(out), parts_(parts) {}

    bool Run() {
        out_.clear();
        // Parts are reset for each run, so a failed parse leaves none from an earlier text.
        if (parts_) *parts_ = XlsxRelativeParts();
        if (s_.size() > kTextMax) return false;
        if (!Expression()) return false;
        Skip();
        // The whole text must be consumed. Anything left after a complete expression makes the
        // parse fail.
        return p_ == s_.size();
    }

private:
    void Skip() {
        while (p_ < s_.size() && (s_[p_] == u' ' || s_[p_] == u'\n' || s_[p_] == u'\r' || s_[p_] == u'\t')) ++p_;
    }
    // Returns 0 past the end, so lookahead needs no bounds checks. 0 matches no operator and no
    // character class.
    char16_t At(size_t i) const { return i < s_.size() ? s_[i] : 0; }
    void U8(uint8_t v) { out_.push_back(v); }
    // Little-endian, as BIFF tokens store 16-bit values.
    void U16(uint16_t v) {
        out_.push_back(uint8_t(v));
        out_.push_back(uint8_t(v >> 8));
    }

    bool Expression() {
        if (++depth_ > kDepthMax) return false;
        bool ok = Binary(0);
        --depth_;
        return ok;
    }

    // The binary levels, lowest first: comparison, &, + -, * /, ^.
    uint8_t Operator(int level, size_t& length) {
        Skip();
        const char16_t c = At(p_), d = At(p_ + 1);
        length = 1;
        switch (level) {
            case 0:
                if (c == u'=') return kPtgEQ;
                // Two-character operators are tested before a lone < or >, so "<=" is not read as
                // < followed by =.
                if (c == u'<' && d == u'>') return length = 2, kPtgNE;
                if (c == u'<' && d == u'=') return length = 2, kPtgLE;
                if (c == u'>' && d == u'=') return length = 2, kPtgGE;
                if (c == u'<') return kPtgLT;
                if (c == u'>') return kPtgGT;
                return 0;
            case 1: return c == u'&' ? kPtgConcat : 0;
            // Subtract, multiply and divide are the codes after kPtgAdd in turn. The writer's kOps
            // table relies on this same order.
            case 2: return c == u'+' ? kPtgAdd : c == u'-' ? uint8_t(kPtgAdd + 1) : 0;
            case 3: return c == u'*' ? uint8_t(kPtgAdd + 2) : c == u'/' ? uint8_t(kPtgAdd + 3) : 0;
            case 4: return c == u'^' ? kPtgPower : 0;
            default: return 0;
        }
    }

    // Each level reads its left operand one level up, then loops. Operators of one level therefore
    // associate left: 1-2-3 emits 1 2 - 3 -.
    bool Binary(int level) {
        // Below power come signs and primaries, so a sign binds tighter than ^. -2^2 emits 2
        // Uminus 2 Power, which gives 4.
        if (level > 4) return Unary();
        if (!Binary(level + 1)) return false;
        size_t length = 0;
        while (uint8_t op = Operator(level, length)) {
            p_ += length;
            if (!Binary(level + 1)) return false;
            U8(op);
        }
        return true;
    }

    bool Unary() {
        Skip();
        const char16_t c = At(p_);
        if (c == u'+' || c == u'-') {
            ++p_;
            // Each repeated sign recurses, so signs count towards kDepthMax.
            if (++depth_ > kDepthMax) return false;
            bool ok = Unary();
            --depth_;
            if (!ok) return false;
            U8(c == u'+' ? kPtgUplus : kPtgUminus);
            return true;
        }
        if (!Primary()) return false;
        // Percent is postfix and binds tighter than every binary operator. 50%% applies it twice.
        for (Skip(); At(p_) == u'%'; Skip()) {
            ++p_;
            U8(kPtgPercent);
        }
        return true;
    }

    bool Primary() {
        Skip();
        const char16_t c = At(p_);
        if (c == u'(') {
            ++p_;
            if (!Expression()) return false;
            Skip();
            if (At(p_) != u')') return false;
            ++p_;
            // The paren token keeps the brackets, so the writer can put them back.
            U8(kPtgParen);
            return true;
        }
        if (c == u'"') return String();
        if (c == u'#') return ErrorLiteral();
        if (c == u'\'') return QuotedSheet();
        if (IsDigit(c) || c == u'.') {
            size_t at = p_;
            // A leading digit may begin a whole-row reference such as 1:3. If it does not, the
            // position is restored and a number is read.
            if (IsDigit(c) && Reference(false, 0, 0)) return true;  // whole rows, 1:3
            p_ = at;
            return Number();
        }
        if (c == u'$' || IsNameChar(c)) return Word();
        return false;  // array constants, external books, anything else
    }

    bool String() {
        std::u16string text;
        for (++p_;; ++p_) {
            if (p_ >= s_.size()) return false;
            if (s_[p_] == u'"') {
                // A doubled quote stands for one quote character; a single quote ends the text.
                if (At(p_ + 1) != u'"') break;
                ++p_;
            }
            text += s_[p_];
        }
        ++p_;
        if (text.size() > 255) return false;  // the token's count is a byte
        // A formula with a string literal is marked not movable, so XlsxIsMovedText and
        // XlsxMoveText refuse it.
        if (parts_) parts_->movable = false;
        U8(kPtgStr);
        U8(uint8_t(text.size()));
        // Option byte 1: the characters follow as 16-bit units.
        U8(1);
        for (char16_t ch : text) U16(ch);
        return true;
    }

    bool ErrorLiteral() {
        for (const auto& e : kErrors) {
            std::u16string_view t = e.text;
            // substr clips at the end of the text, so a shorter remainder fails the size test
            // before any comparison.
            if (s_.substr(p_, t.size()).size() == t.size() && SameIgnoringCase(s_.substr(p_, t.size()), t)) {
                p_ += t.size();
                U8(kPtgErr);
                U8(uint8_t(e.code));
                return true;
            }
        }
        return false;
    }

    bool Number() {
        size_t end = p_;
        while (IsDigit(At(end))) ++end;
        if (At(end) == u'.') {
            ++end;
            while (IsDigit(At(end))) ++end;
        }
        // An exponent is taken only when a digit follows the e, or follows its sign. In "1E" the
        // number stops before the E, and Run then fails on the leftover.
        if ((At(end) == u'e' || At(end) == u'E') &&
            (IsDigit(At(end + 1)) || ((At(end + 1) == u'+' || At(end + 1) == u'-') && IsDigit(At(end + 2))))) {
            // Steps past the e and its sign or first digit; the loop takes the remaining digits.
            // In "2e+10" it steps over "e+" and then reads "10".
            end += 2;
            while (IsDigit(At(end))) ++end;
        }
        std::string ascii;
        for (size_t i = p_; i < end; ++i) ascii += char(s_[i]);
        // ".5" becomes "0.5", and below "1E+3" becomes "1E3", before from_chars reads the text.
        if (!ascii.empty() && ascii[0] == '.') ascii.insert(0, "0");
        size_t plus = ascii.find("e+"), plusUpper = ascii.find("E+");
        if (plus != std::string::npos) ascii.erase(plus + 1, 1);
        if (plusUpper != std::string::npos) ascii.erase(plusUpper + 1, 1);
        double v = 0;
        auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
        if (ec != std::errc() || ptr != ascii.data() + ascii.size()) return false;
        p_ = end;
        U8(kPtgNum);
        uint8_t b[8];
        // The eight little-endian bytes of the double follow the number token.
        le::WriteF64(b, v);
        out_.insert(out_.end(), b, b + 8);
        return true;
    }

    // 'Sheet name'!ref or 'First:Last'!ref.
    bool QuotedSheet() {
        std::u16string name;
        for (++p_;; ++p_) {
            if (p_ >= s_.size()) return false;
            if (s_[p_] == u'\'') {
                if (At(p_ + 1) != u'\'') break;
                ++p_;
            }
            name += s_[p_];
        }
        ++p_;
        if (At(p_) != u'!') return false;
        ++p_;
        // A colon inside the quotes names a range of sheets, and each end is looked up by name.
        size_t colon = name.find(u':');
        if (colon == std::u16string::npos) return SheetReference(name, name);
        return SheetReference(name.substr(0, colon), name.substr(colon + 1));
    }

    // A word: a function call, a sheet prefix, a reference, TRUE or FALSE, or
    // a defined name.
    bool Word() {
        const size_t start = p_;
        // A reference is tried first, so A1 or AB12 is never taken for a defined name.
        if (Reference(false, 0, 0)) return true;
        p_ = start;
        size_t end = p_;
        while (end < s_.size() && (IsNameChar(s_[end]) || s_[end] == u'$')) ++end;
        std::u16string_view word = s_.substr(start, end - start);
        if (word.empty()) return false;
        // The character after the word decides: ( means a function, ! a sheet prefix, : the start
        // of a sheet range.
        if (At(end) == u'(') {
            p_ = end + 1;
            return Function(word);
        }
        if (At(end) == u'!') {
            p_ = end + 1;
            return SheetReference(word, word);
        }
        if (At(end) == u':') {
            // First:Last!ref
            size_t second = end + 1;
            while (second < s_.size() && IsNameChar(s_[second])) ++second;
            if (second > end + 1 && At(second) == u'!') {
                p_ = second + 1;
                return SheetReference(word, s_.substr(end + 1, second - end - 1));
            }
            return false;  // a range between anything but two references
        }
        p_ = end;
        if (SameIgnoringCase(word, u"TRUE") || SameIgnoringCase(word, u"FALSE")) {
            U8(kPtgBool);
            U8(Upper(word[0]) == u'T' ? 1 : 0);
            return true;
        }
        // A $ belongs to references only. A word that holds one and did not parse as a reference
        // fails.
        if (!names_.findName || word.find(u'$') != std::u16string_view::npos) return false;
        int32_t index = names_.findName(word, names_.sheet);
        // The token stores index + 1 in 16 bits, so 0xFFFF and above cannot be written.
        if (index < 0 || index >= 0xFFFF) return false;
        U8(kPtgName);
        U16(uint16_t(index + 1));
        U16(0);
        return true;
    }

    int32_t SheetIndex(std::u16string_view name) const {
        for (size_t i = 0; i < names_.sheets.size(); ++i)
            if (SameIgnoringCase(names_.sheets[i], name)) return int32_t(i);
        return -1;
    }

    bool SheetReference(std::u16string_view first, std::u16string_view last) {
        if (!names_.refs) return false;
        int32_t a = SheetIndex(first), b = SheetIndex(last);
        if (a < 0 || b < 0) return false;
        // Sheets given in reverse are swapped, so each extern stores first <= last.
        if (a > b) std::swap(a, b);
        auto& externs = names_.refs->externs;
        size_t ixti = 0;
        while (ixti < externs.size() && !(externs[ixti].first == a && externs[ixti].last == b)) ++ixti;
        if (ixti == externs.size()) {
            if (externs.size() >= 0xFFFF) return false;
            externs.push_back({a, b});
        }
        return Reference(true, uint16_t(ixti), 0);
    }

    // Column letters ($ optional) at p_: the 0-based column, or -1.
    int Column(size_t& at, bool& absolute) const {
        absolute = At(at) == u'$';
        size_t i = at + (absolute ? 1 : 0);
        int col = 0, letters = 0;
        // At most four letters are read, so a fourth makes the test below fail. XFD = 24·676 +
        // 6·26 + 4 = 16,384, which gives column 16,383.
        while (IsAsciiLetter(At(i)) && letters < 4) {
            col = col * 26 + (Upper(At(i)) - u'A' + 1);
            ++i;
            ++letters;
        }
        if (letters == 0 || letters > 3 || col > kExcelColumns) return -1;
        at = i;
        return col - 1;
    }
    int64_t Row(size_t& at, bool& absolute) const {
        absolute = At(at) == u'$';
        size_t i = at + (absolute ? 1 : 0);
        int64_t row = 0;
        int digits = 0;
        while (IsDigit(At(i)) && digits < 8) {
            row = row * 10 + (At(i) - u'0');
            ++i;
            ++digits;
        }
        // A ninth digit, row 0, or a row past 1,048,576 fails. The result is 0-based.
        if (digits == 0 || IsDigit(At(i)) || row < 1 || row > kExcelRows) return -1;
        at = i;
        return row - 1;
    }
    // A cell (A1), a whole column (A) or a whole row (1), as `want` asks.
    bool ReadCorner(size_t& at, Corner& c, int want) const {
        size_t i = at;
        // `want` 0 reads a cell, 1 a column only, 2 a row only.
        if (want != 2) {
            c.colAt = i + (At(i) == u'$' ? 1 : 0);
            c.col = Column(i, c.colAbs);
            if (c.col < 0) return false;
            c.colEnd = i;
        }
        if (want != 1) {
            c.rowAt = i + (At(i) == u'$' ? 1 : 0);
            c.row = Row(i, c.rowAbs);
            if (c.row < 0) return false;
            c.rowEnd = i;
        }
        at = i;
        return true;
    }

    // A reference at p_: A1, A1:B2, A:B or 1:2, followed by no name
    // character or "(" (LOG10( is a function, A1B a name).
    bool Reference(bool sheet3d, uint16_t ixti, int) {
        // A cell is tried first, then whole columns, then whole rows.
        for (int want = 0; want < 3; ++want) {
            size_t at = p_;
            Corner a, b;
            if (!ReadCorner(at, a, want)) continue;
            const bool area = At(at) == u':';
            if (area) {
                size_t second = at + 1;
                if (!ReadCorner(second, b, want)) continue;
                at = second;
            } else if (want != 0) {
                continue;  // a lone column or row is a name
            }
            // A reference must not run on into a name, a call, a $ or a sheet separator.
            if (IsNameChar(At(at)) || At(at) == u'(' || At(at) == u'$' || At(at) == u'!') continue;
            p_ = at;
            return area ? EmitArea(a, b, sheet3d, ixti) : EmitCell(a, sheet3d, ixti);
        }
        return false;
    }

    static uint16_t ColumnWord(const Corner& c) {
        // The column takes the low 14 bits. Each relative flag is set when its part has no $.
        return uint16_t((c.col & 0x3FFF) | (c.colAbs ? 0 : kColRel) | (c.rowAbs ? 0 : kRowRel));
    }

    // Notes where the corner's relative parts stand.
    void NoteParts(const Corner& c) {
        if (!parts_) return;
        // Only relative parts are recorded, because absolute ones stay put when the formula moves.
        if (c.col >= 0 && !c.colAbs) AddPart(c.colAt, c.colEnd, false, c.col, kLastColumn);
        if (c.row >= 0 && !c.rowAbs) AddPart(c.rowAt, c.rowEnd, true, c.row, kLastRow);
    }
    void AddPart(size_t at, size_t end, bool row, int64_t value, int64_t last) {
        // A value past our own last row or column cannot be moved, so the whole formula is marked
        // not movable.
        if (value > last) {
            parts_->movable = false;
            return;
        }
        parts_->parts.push_back({uint32_t(at), uint32_t(end - at), row, int32_t(value)});
    }

    bool EmitCell(const Corner& c, bool sheet3d, uint16_t ixti) {
        // A row past 65,535 has no BIFF8 form, so such a cell fails the parse.
        if (c.row > kBiff8LastRow) return false;
        NoteParts(c);
        U8(sheet3d ? kPtgRef3d : kPtgRef);
        if (sheet3d) U16(ixti);
        U16(uint16_t(c.row));
        U16(ColumnWord(c));
        return true;
    }

    bool EmitArea(Corner a, Corner b, bool sheet3d, uint16_t ixti) {
        const Corner first = a, second = b;
        // Whole columns become rows 0..65535, made absolute so they never move. A:B becomes
        // A$1:B$65536.
        if (a.row < 0) {  // whole columns
            a.row = 0;
            b.row = kBiff8LastRow;
            a.rowAbs = b.rowAbs = true;
        }
        if (a.col < 0) {  // whole rows
            a.col = 0;
            b.col = kLastColumn;
            a.colAbs = b.colAbs = true;
        }
        // A range written backwards, like B2:A1, is put in order. Each absolute flag moves with
        // its value.
        if (a.row > b.row) std::swap(a.row, b.row), std::swap(a.rowAbs, b.rowAbs);
        if (a.col > b.col) std::swap(a.col, b.col), std::swap(a.colAbs, b.colAbs);
        if (a.row > kBiff8LastRow) return false;
        if (parts_) {
            // Corners that differ in being absolute make the formula not movable.
            if ((first.row >= 0 && first.rowAbs != second.rowAbs) || (first.col >= 0 && first.colAbs != second.colAbs))
                parts_->movable = false;
            NoteParts(first);
            NoteParts(second);
        }
        // What lies beyond our grid is never stored: the range ends there.
        b.row = std::min<int64_t>(b.row, kBiff8LastRow);
        // Columns past our last are cut only when the range starts inside our grid.
        if (a.col <= kLastColumn) b.col = std::min(b.col, kLastColumn);
        U8(sheet3d ? kPtgArea3d : kPtgArea);
        if (sheet3d) U16(ixti);
        U16(uint16_t(a.row));
        U16(uint16_t(b.row));
        U16(ColumnWord(a));
        U16(ColumnWord(b));
        return true;
    }

    bool Function(std::u16string_view name) {
        const auto& functions = FunctionsByName();
        auto it = functions.find(ToUpper(name));
        if (it == functions.end()) return false;
        const int32_t id = it->second;
        const FunctionEntry& f = FunctionTable[id];
        // A function BIFF has no number for goes by its own id.
        const int number = BiffNumberOfFunction(id);
        if (++depth_ > kDepthMax) return false;
        // If: the attributes that make our jump form, patched once the
        // arguments are known.
        const bool isIf = id == kFnIf;
        // Offsets in out_ of the attribute tokens written after each of If's first three
        // arguments.
        std::vector<size_t> attrs;
        int count = 0;
        Skip();
        if (At(p_) == u')') {
            ++p_;
        } else {
            for (;;) {
                Skip();
                // An empty argument, as in ",," or "(x,)", becomes a missing-argument token.
                if (At(p_) == u',' || At(p_) == u')') {
                    U8(kPtgMissArg);
                } else if (!Expression()) {
                    return false;
                }
                ++count;
                // The argument count must fit the FuncVar count byte.
                if (count > 255) return false;
                Skip();
                const char16_t c = At(p_);
                if (c != u',' && c != u')') return false;
                // After argument 1 comes an if attribute; after arguments 2 and 3 a goto. Each is
                // 4 bytes, and its 16-bit distance is patched below.
                if (isIf && count <= 3) {
                    attrs.push_back(out_.size());
                    U8(kPtgAttr);
                    U8(count == 1 ? kAttrIf : kAttrGoto);
                    U16(0);
                }
                ++p_;
                if (c == u')') break;
            }
        }
        --depth_;
        // The argument count is checked against the table only after every argument has been
        // parsed.
        if (count < f.minArgs || count > f.maxArgs) return false;
        const size_t call = out_.size();
        if (number < 0) {
            U8(kPtgFuncVar);
            U8(uint8_t(count));
            U16(uint16_t(kBiffOwnFunctionBase + id));
        } else if (f.minArgs == f.maxArgs) {
            U8(kPtgFunc);
            U16(uint16_t(number));
        } else {
            U8(kPtgFuncVar);
            U8(uint8_t(count));
            U16(uint16_t(number));
        }
        if (isIf) {
            // The if jumps to the else branch (or the call, with none); each
            // goto past the call (its distance one short, as Excel counts).
            const size_t end = out_.size();
            // IF(a,b,c) with 9-byte number operands: the if is at offset 9 and ends at 13. The
            // gotos are at 22 and 35, the call at 39, and the end is 43. The if then gets 26-13 =
            // 13, the gotos 43-26-1 = 16 and 43-39-1 = 3.
            const size_t elseStart = attrs.size() >= 3 ? attrs[1] + 4 : call;
            for (size_t i = 0; i < attrs.size(); ++i) {
                const size_t after = attrs[i] + 4;
                const size_t distance = i == 0 ? elseStart - after : end - after - 1;
                // A distance must fit the attribute's 16-bit field.
                if (distance > 0xFFFF) return false;
                le::WriteU16(out_.data() + attrs[i] + 2, uint16_t(distance));
            }
        }
        return true;
    }

    std::u16string_view s_;
    size_t p_ = 0;
    int depth_ = 0;
    XlsxFormulaNames& names_;
    std::vector<uint8_t>& out_;
    XlsxRelativeParts* parts_;
};

// ---- Writing ------------------------------------------------------------------------

bool PlainSheetName(std::u16string_view name) {
    // A name that starts with a digit or punctuation needs quotes. So does one holding anything
    // but letters, digits, _, . or non-ASCII.
    if (name.empty() || !(IsAsciiLetter(name[0]) || name[0] == u'_' || name[0] >= 0x80)) return false;
    for (char16_t c : name)
        if (!(IsAsciiLetter(c) || IsDigit(c) || c == u'_' || c == u'.' || c >= 0x80)) return false;
    // A name that reads as a cell (AB12) or a truth value needs its quotes.
    size_t i = 0;
    while (i < name.size() && IsAsciiLetter(name[i])) ++i;
    // AB12 is two letters then digits to the end, so it is quoted. Sales2024 has five letters, so
    // it stays plain.
    if (i > 0 && i <= 3 && i < name.size()) {
        size_t j = i;
        while (j < name.size() && IsDigit(name[j])) ++j;
        if (j == name.size()) return false;
    }
    return !SameIgnoringCase(name, u"TRUE") && !SameIgnoringCase(name, u"FALSE");
}

std::u16string SheetPrefix(const WorkbookDoc& doc, int first, int last) {
    const Worksheet* a = WorkbookSheet(doc, first);
    const Worksheet* b = WorkbookSheet(doc, last);
    std::u16string n1 = a ? a->name : u"", n2 = b ? b->name : u"";
    // When either name needs quotes, the whole range is quoted together, e.g. 'Jan:Feb 2'!.
    const bool quote = !PlainSheetName(n1) || !PlainSheetName(n2);
    std::u16string inner = first == last ? n1 : n1 + u":" + n2;
    if (!quote) return inner + u"!";
    std::u16string quoted = u"'";
    for (char16_t c : inner) {
        // A quote inside a name is doubled.
        if (c == u'\'') quoted += u'\'';
        quoted += c;
    }
    return quoted + u"'!";
}

// A BIFF5 row word (relative flags in bits 14 and 15) and column byte.
std::u16string CellText(uint16_t rowWord, uint8_t col) {
    char16_t t[16];
    char16_t* p = t;
    // rowWord 0xC004 with col 2 gives C5. rowWord 0x0004 with col 27 gives $AB$5.
    if (!(rowWord & kColRel)) *p++ = u'$';
    // A byte column reaches at most 255, which is IV, so two letters are enough.
    if (col >= 26) *p++ = char16_t(u'A' + col / 26 - 1);
    *p++ = char16_t(u'A' + col % 26);
    if (!(rowWord & kRowRel)) *p++ = u'$';
    char digits[8];
    // The row is the low 14 bits, written 1-based.
    const char* end = std::to_chars(digits, digits + sizeof digits, (rowWord & 0x3FFF) + 1).ptr;
    for (const char* d = digits; d < end; ++d) *p++ = char16_t(*d);
    return std::u16string(t, p);
}

std::u16string NumberText(double v) {
    char buf[32];
    std::u16string t(buf, XlsxWriteNumber(buf, v));
    for (char16_t& c : t)
        if (c == u'e') c = u'E';
    return t;
}

}  // namespace

bool XlsxFormulaToPtgs(std::u16string_view text, XlsxFormulaNames& names, std::vector<uint8_t>& tokens,
                       XlsxRelativeParts* parts) {
    Parser parser(text, names, tokens, parts);
    return parser.Run();
}

namespace {

// The text of a relative part moved by rows and columns, written at `moved`
// (16 bytes) as Excel writes it; its length, 0 when it leaves our grid.
[[gnu::always_inline]] inline size_t MovedPart(const XlsxRelativeParts::Part& part, int32_t rows, int32_t columns,
                                               char* moved) {
    // Row parts move by rows, column parts by columns. The result must stay inside our grid, or
    // the length is 0.
    const int64_t value = int64_t(part.value) + (part.row ? rows : columns);
    if (value < 0 || value > (part.row ? kLastRow : kLastColumn)) return 0;
    if (part.row) return size_t(std::to_chars(moved, moved + 16, value + 1).ptr - moved);
    size_t length = 0;
    // Letters in bijective base 26, written backwards and then reversed. Value 27 gives v = 28,
    // first B and then A, so "AB".
    for (int64_t v = value + 1; v > 0; v = (v - 1) / 26) moved[length++] = char('A' + (v - 1) % 26);
    std::reverse(moved, moved + length);
    return length;
}

}  // namespace

bool XlsxIsMovedText(std::string_view base, const XlsxRelativeParts& parts, int32_t rows, int32_t columns,
                     std::string_view text) {
    if (!parts.movable) return false;
    size_t from = 0;  // in base
    std::string_view rest = text;
    // The pieces are a few characters: compared in place.
    auto take = [&](std::string_view piece) {
        if (rest.size() < piece.size()) return false;
        for (size_t k = 0; k < piece.size(); ++k)
            if (rest[k] != piece[k]) return false;
        rest.remove_prefix(piece.size());
        return true;
    };
    for (const XlsxRelativeParts::Part& part : parts.parts) {
        // Parts must be in order and lie inside base, or the text is not a move of base.
        if (part.at < from || part.at + part.length > base.size()) return false;
        if (!take(base.substr(from, part.at - from))) return false;
        from = part.at + part.length;
        char moved[16];
        const size_t length = MovedPart(part, rows, columns, moved);
        if (length == 0 || !take(std::string_view(moved, length))) return false;
    }
    // The tail after the last part must match, and nothing of text may be left over.
    return take(base.substr(from)) && rest.empty();
}

bool XlsxMoveText(std::u16string_view base, const XlsxRelativeParts& parts, int32_t rows, int32_t columns,
                  std::u16string& out, XlsxRelativeParts& movedParts) {
    movedParts.parts.clear();
    movedParts.movable = parts.movable;
    out.clear();
    if (!parts.movable) return false;
    // Written in place: a moved part is at most 16 units where it was at
    // least one.
    out.resize(base.size() + parts.parts.size() * 16);
    char16_t* const start = out.data();
    char16_t* w = start;
    size_t from = 0;  // in base
    for (const XlsxRelativeParts::Part& part : parts.parts) {
        if (part.at < from || part.at + part.length > base.size()) return false;
        w = std::copy(base.data() + from, base.data() + part.at, w);
        from = part.at + part.length;
        char moved[16];
        const size_t length = MovedPart(part, rows, columns, moved);
        if (length == 0) return false;
        movedParts.parts.push_back(
            {uint32_t(w - start), uint32_t(length), part.row, part.value + (part.row ? rows : columns)});
        w = std::copy(moved, moved + length, w);
    }
    w = std::copy(base.data() + from, base.data() + base.size(), w);
    // Shrinks to what was written.
    out.resize(size_t(w - start));
    return true;
}

namespace {

bool IsLetter(char16_t c) { return IsAsciiLetter(c); }
// What may go on a name or number: a reference begins only after none of these.
bool IsNamePart(char16_t c) { return IsLetter(c) || IsDigit(c) || c == u'_' || c == u'.' || c >= 0x80; }

// A column's letters (at most three, up to XFD) or a row's digits, with
// an optional "$" before; its 0-based value.
struct RefPart {
    size_t end = 0;
    bool absolute = false;
    int64_t value = -1;
};

RefPart ColumnAt(std::u16string_view t, size_t i) {
    RefPart p;
    if (i < t.size() && t[i] == u'$') p.absolute = true, ++i;
    int64_t v = 0;
    size_t n = 0;
    while (i < t.size() && IsLetter(t[i]) && n < 4) v = v * 26 + ((t[i] | 0x20) - u'a' + 1), ++i, ++n;
    if (n == 0 || n > 3 || v > kExcelColumns) return RefPart{};
    p.end = i;
    p.value = v - 1;
    return p;
}

RefPart RowAt(std::u16string_view t, size_t i) {
    RefPart p;
    if (i < t.size() && t[i] == u'$') p.absolute = true, ++i;
    int64_t v = 0;
    size_t n = 0;
    while (i < t.size() && IsDigit(t[i]) && n < 8) v = v * 10 + (t[i] - u'0'), ++i, ++n;
    if (n == 0 || n > 7 || v < 1 || v > kExcelRows) return RefPart{};
    p.end = i;
    p.value = v - 1;
    return p;
}

bool MovePart(const RefPart& p, int64_t by, int64_t limit, int64_t& out) {
    // Absolute parts keep their value; relative ones shift by `by`. Any result outside 0..limit-1
    // makes the whole text fail.
    out = p.absolute ? p.value : p.value + by;
    return out >= 0 && out < limit;
}

void PutColumn(std::u16string& out, bool absolute, int64_t value) {
    if (absolute) out += u'$';
    char16_t letters[4];
    size_t n = 0;
    // Bijective base 26, collected last letter first. Four slots cover XFD.
    for (int64_t v = value + 1; v > 0; v = (v - 1) / 26) letters[n++] = char16_t(u'A' + (v - 1) % 26);
    while (n > 0) out += letters[--n];
}

void PutRow(std::u16string& out, bool absolute, int64_t value) {
    if (absolute) out += u'$';
    for (char c : std::to_string(value + 1)) out += char16_t(c);
}

}  // namespace

bool XlsxMovedFormulaText(std::u16string_view t, int32_t rows, int32_t columns, std::u16string& out) {
    out.clear();
    out.reserve(t.size());
    size_t i = 0;
    while (i < t.size()) {
        const char16_t c = t[i];
        // Texts, quoted sheet names and bracketed parts are copied whole.
        if (c == u'"' || c == u'\'') {
            size_t j = i + 1;
            while (j < t.size() && !(t[j] == c && (j + 1 >= t.size() || t[j + 1] != c))) j += t[j] == c ? 2 : 1;
            out.append(t.substr(i, std::min(j + 1, t.size()) - i));
            i = std::min(j + 1, t.size());
            continue;
        }
        if (c == u'[') {
            // Brackets nest, and everything up to the matching ] is copied unchanged.
            int depth = 0;
            size_t j = i;
            for (; j < t.size(); ++j) {
                if (t[j] == u'[') ++depth;
                else if (t[j] == u']' && --depth == 0) break;
            }
            out.append(t.substr(i, std::min(j + 1, t.size()) - i));
            i = std::min(j + 1, t.size());
            continue;
        }
        // A reference may start only where neither a name character nor a $ precedes it. The 1 of
        // Sheet1 is therefore not a row.
        const bool start = (IsLetter(c) || IsDigit(c) || c == u'$') && (i == 0 || !IsNamePart(t[i - 1])) &&
                           (i == 0 || t[i - 1] != u'$');
        if (!start) {
            out += c;
            ++i;
            continue;
        }
        // A cell (A1), a column range (A:C) or a row range (1:3); anything
        // else beginning here (a name, a function, a number) is copied.
        const RefPart col = ColumnAt(t, i);
        // Without column letters, digits at i may still begin a row range.
        const RefPart row = col.end ? RowAt(t, col.end) : RowAt(t, i);
        auto followedByName = [&](size_t at) { return at < t.size() && (IsNamePart(t[at]) || t[at] == u'('); };
        int64_t moved = 0, movedRow = 0;
        // A cell counts only when no name character or "(" follows it: A1 counts, but not A1B or
        // LOG10(.
        if (col.end && row.end && !followedByName(row.end) && t[row.end - 1] != u'$') {
            if (!MovePart(col, columns, kExcelColumns, moved) || !MovePart(row, rows, kExcelRows, movedRow))
                return false;
            PutColumn(out, col.absolute, moved);
            PutRow(out, row.absolute, movedRow);
            i = row.end;
            continue;
        }
        // Lone column letters or row digits count only before ":", as in A:C or 1:3.
        const bool columnRange = col.end && !row.end && col.end < t.size() && t[col.end] == u':';
        const bool rowRange = !col.end && row.end && row.end < t.size() && t[row.end] == u':';
        if (columnRange || rowRange) {
            const RefPart first = columnRange ? col : row;
            const RefPart second = columnRange ? ColumnAt(t, first.end + 1) : RowAt(t, first.end + 1);
            if (second.end && !followedByName(second.end)) {
                const int64_t limit = columnRange ? kExcelColumns : kExcelRows;
                const int32_t by = columnRange ? columns : rows;
                int64_t a = 0, b = 0;
                if (!MovePart(first, by, limit, a) || !MovePart(second, by, limit, b)) return false;
                // Column and row ranges share one path; put chooses the writer.
                auto put = columnRange ? PutColumn : PutRow;
                put(out, first.absolute, a);
                out += u':';
                put(out, second.absolute, b);
                i = second.end;
                continue;
            }
        }
        // Not a reference: the whole run of name characters is copied.
        size_t j = i;
        while (j < t.size() && (IsNamePart(t[j]) || t[j] == u'$')) ++j;
        out.append(t.substr(i, j - i));
        i = j;
    }
    return true;
}

bool PtgsToXlsxFormula(const uint8_t* tokens, size_t length, const WorkbookDoc& doc, std::u16string& out) {
    // The stack's room is kept from formula to formula: a sheet's writer
    // turns millions of them into text.
    static thread_local std::vector<std::u16string> stack;
    // The thread-local stack keeps its capacity between calls. It must be cleared, because a
    // failed call returns with entries left on it.
    stack.clear();
    auto pop = [&](std::u16string& v) {
        if (stack.empty()) return false;
        v = std::move(stack.back());
        stack.pop_back();
        return true;
    };
    size_t pos = 0;
    while (pos < length && tokens[pos] != 0) {
        const uint8_t t = tokens[pos];
        const uint8_t* d = tokens + pos + 1;
        const size_t available = length - pos - 1;
        const uint32_t size = PtgSize(t, d, available, kBiffPocket);
        // A token of 254 bytes or more, or one running past the end, fails.
        if (size >= 254 || size > available) return false;
        BiffCursor in(d, size);
        std::u16string a, b;
        // kPtgAdd..kPtgNE are consecutive codes in the same order as kOps.
        if (t >= kPtgAdd && t <= kPtgNE) {
            static const char16_t* const kOps[] = {u"+", u"-",  u"*", u"/",  u"^", u"&",
                                                   u"<", u"<=", u"=", u">=", u">", u"<>"};
            // The right operand is on top, so it is popped first.
            if (!pop(b) || !pop(a)) return false;
            a += kOps[t - kPtgAdd];
            a += b;
            stack.push_back(std::move(a));
        } else if (t >= kPtgUplus && t <= kPtgParen) {
            if (!pop(a)) return false;
            if (t == kPtgUplus) stack.push_back(u"+" + a);
            else if (t == kPtgUminus) stack.push_back(u"-" + a);
            else if (t == kPtgPercent) stack.push_back(a + u"%");
            else stack.push_back(u"(" + a + u")");
        } else if (t == kPtgMissArg) {
            // A missing argument is empty text, so IF(a,,c) is written back with nothing between
            // the commas.
            stack.emplace_back();
        } else if (t == kPtgStr) {
            const uint8_t count = in.U8(), option = in.U8();
            std::u16string s = u"\"";
            for (int i = 0; i < count; ++i) {
                const char16_t c = char16_t((option & 1) ? in.U16() : in.U8());
                if (c == u'"') s += u'"';
                s += c;
            }
            stack.push_back(s + u"\"");
        } else if (t == kPtgAttr) {
            // Only the sum attribute makes text. If and goto attributes leave the stack alone, so
            // If comes out as a plain call.
            if ((d[0] & kAttrSum)) {
                if (!pop(a)) return false;
                stack.push_back(u"SUM(" + a + u")");
            }
        } else if (t == kPtgErr) {
            const char16_t* e = XlsxErrorText(d[0]);
            // An error code with no text is written as #N/A.
            stack.push_back(e ? e : u"#N/A");
        } else if (t == kPtgBool) {
            stack.push_back(d[0] ? u"TRUE" : u"FALSE");
        } else if (t == kPtgInt) {
            stack.push_back(NumberText(le::ReadU16(d)));
        } else if (t == kPtgNum) {
            stack.push_back(NumberText(le::ReadF64(d)));
        } else if (t >= 0x20) {
            const uint8_t base = PtgBaseClass(t);
            if (base == kPtgFunc || base == kPtgFuncVar) {
                int count = 0;
                uint16_t number = 0;
                if (base == kPtgFunc) {
                    number = in.U16();
                    // kPtgFunc carries no count, so it is taken from the function table.
                    count = BiffFunctionOf(number).minArgs;
                } else {
                    // Only the low bits carry the count and the number; the high bits are masked
                    // off.
                    count = in.U8() & 0x7F;
                    number = in.U16() & 0x7FFF;
                }
                const int32_t id =
                    number >= kBiffOwnFunctionBase ? number - kBiffOwnFunctionBase : BiffFunctionOf(number).ownId;
                const FunctionEntry* e = FunctionEntryAt(id);
                const std::u16string name = e ? XlsxFunctionName(*e) : std::u16string();
                // Fails when the function has no .xlsx name or there are too few operands for it.
                if (name.empty() || stack.size() < size_t(count)) return false;
                std::u16string call = name + u"(";
                for (size_t i = stack.size() - size_t(count); i < stack.size(); ++i) {
                    if (i > stack.size() - size_t(count)) call += u",";
                    call += stack[i];
                }
                stack.resize(stack.size() - size_t(count));
                stack.push_back(call + u")");
            } else if (base == kPtgName) {
                const uint16_t index = in.U16();
                // The index is 1-based, as the reader writes it.
                if (index == 0 || !doc.names || index > uint32_t(doc.names->size)) return false;
                const WCHAR* name = (*doc.names)[index - 1].name;
                if (!name) return false;
                stack.push_back(name);
            } else if (base == kPtgRef) {
                const uint16_t row = in.U16();
                const uint8_t col = in.U8();
                stack.push_back(CellText(row, col));
            } else if (base == kPtgArea) {
                const uint16_t r1 = in.U16(), r2 = in.U16();
                const uint8_t c1 = in.U8(), c2 = in.U8();
                stack.push_back(CellText(r1, c1) + u":" + CellText(r2, c2));
            } else if (base == kPtgRef3d || base == kPtgArea3d) {
                in.Skip(10);
                const uint16_t first = in.U16(), last = in.U16();
                std::u16string ref;
                if (base == kPtgRef3d) {
                    const uint16_t row = in.U16();
                    ref = CellText(row, in.U8());
                } else {
                    const uint16_t r1 = in.U16(), r2 = in.U16();
                    const uint8_t c1 = in.U8(), c2 = in.U8();
                    ref = CellText(r1, c1) + u":" + CellText(r2, c2);
                }
                if (in.Failed()) return false;
                stack.push_back(SheetPrefix(doc, first, last) + ref);
            } else {
                return false;
            }
        } else {
            return false;
        }
        if (in.Failed()) return false;
        pos += 1 + size;
    }
    // A complete formula leaves exactly one text.
    if (stack.size() != 1) return false;
    out = std::move(stack.back());
    return true;
}

char* XlsxWriteNumber(char* p, double v) {
    // A whole number of up to 15 digits is its digits, unless it ends in
    // zeros that make the exponent form shorter (1e+06): those, and every
    // other number, are the library's.
    if (std::fabs(v) < 1e15 && double(static_cast<int64_t>(v)) == v) {
        const int64_t n = static_cast<int64_t>(v);
        if (n % 10 != 0 || (n > -10000 && n < 10000)) {
            // Negative zero keeps its sign and is written as "-0".
            if (n < 0 || (n == 0 && std::signbit(v))) *p++ = '-';
            return std::to_chars(p, p + 16, static_cast<uint64_t>(n < 0 ? -n : n)).ptr;
        }
    }
    return std::to_chars(p, p + 32, v).ptr;
}

std::u16string XlsxColumnLetters(int column) {
    std::u16string letters;
    // 0 gives A, 25 gives Z, 26 gives AA, 16383 gives XFD.
    for (int c = column + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char16_t(u'A' + (c - 1) % 26));
    return letters;
}

const char16_t* XlsxErrorText(uint32_t code) {
    for (const auto& e : kErrors)
        if (e.code == code) return e.text;
    return nullptr;
}

int32_t XlsxErrorCode(std::u16string_view text) {
    for (const auto& e : kErrors)
        if (SameIgnoringCase(text, e.text)) return int32_t(e.code);
    return -1;
}
