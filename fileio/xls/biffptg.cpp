// Formula token streams: BIFF ptgs to our bytecode and back.
//
// Reading trusts nothing: every token is measured against the bytes left,
// every function number and argument count against the map, every sheet
// against the file's sheet list, and the finished program passes the
// engine's program check before any cell holds it. Anything we cannot express
// makes the whole formula untranslatable; the caller gives such a cell the
// shared program that yields #N/A.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/model/bytecode.h"
#include "engine/edit/context.h"
#include "engine/formula/functable.h"
#include "engine/model/heap.h"
#include "engine/model/pool.h"
#include "engine/model/reference.h"
#include "engine/formula/validate.h"
#include "fileio/xls/biff.h"
#include "fileio/xls/biffptg_codes.h"
#include "platform/base/endian.h"
#include "engine/model/session.h"

namespace {

constexpr uint32_t kUnsupported = 254;
constexpr uint32_t kVariable = 255;

struct PtgSizeTable {
    uint8_t sizes[128];
};

// Data sizes of the BIFF5 layouts; the value and array classes repeat the
// reference class.
constexpr PtgSizeTable MakeBiff5Sizes() {
    PtgSizeTable t{};
    const uint8_t base[64] = {
        // 0x00-0x1F: constants, operators, attributes
        // clang-format off
        254, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,             //
        0, 0, 0, 0, 0, 0, 0, 255, 254, 255, 254, 254, 1, 1, 2, 8,     //
        // clang-format on
        // 0x20-0x3F: operands
        // clang-format off
        7, 2, 3, 14, 3, 6, 6, 6, 6, 2, 3, 6, 3, 6, 2, 2,              //
        254, 254, 254, 254, 254, 254, 254, 254, 254, 24, 17, 20, 17, 20, 254, 254,
        // clang-format on
    };
    for (int i = 0; i < 64; ++i) t.sizes[i] = base[i];
    for (int i = 0x40; i < 0x80; ++i) t.sizes[i] = base[0x20 + (i & 0x1F)];
    t.sizes[0x7E] = t.sizes[0x7F] = 254;
    return t;
}
constexpr PtgSizeTable kBiff5Sizes = MakeBiff5Sizes();

// Where BIFF8 operand layouts differ (16-bit columns, short 3-D forms).
uint32_t Biff8OperandSize(uint8_t base, uint32_t biff5) {
    switch (base) {
        case 0x23:  // name
        case 0x24:
        case 0x2A:
        case 0x2C: return 4;  // ref, ref error, ref N
        case 0x25:
        case 0x2B:
        case 0x2D: return 8;  // area, area error, area N
        case 0x39:            // external name
        case 0x3A:
        case 0x3C: return 6;  // 3-D ref
        case 0x3B:
        case 0x3D: return 10;  // 3-D area
        default: return biff5;
    }
}

}  // namespace

uint8_t PtgBaseClass(uint8_t token) {
    if (token & 0x40) token |= 0x20;
    return token & 0x3F;
}

uint32_t PtgSize(uint8_t token, const uint8_t* data, size_t available, int version) {
    if (token >= 0x7E) return kUnsupported;
    uint32_t size = kBiff5Sizes.sizes[token];
    if (size == kVariable) {
        if (token == kPtgStr) {
            if (available < 1) return kUnsupported;
            if (version == kBiff5) return 1 + data[0];
            size_t n = Biff8StringSize(data[0], data + 1, available - 1);
            return n == 0 || n > 0xFFFF ? kUnsupported : uint32_t(1 + n);
        }
        // Attribute: flags, u16 data; a choose carries its jump table too.
        if (available < 3) return kUnsupported;
        if (data[0] & kAttrChoose) return 3 + 2 * (uint32_t(le::ReadU16(data + 1)) + 1);
        return 3;
    }
    if (size == kUnsupported || token < 0x20 || version != kBiff8) return size;
    return Biff8OperandSize(PtgBaseClass(token), size);
}

void MakeColRelative(PackedCell& cell, const CellPos& base) {
    cell.col = uint16_t(((cell.col - uint16_t(base.col)) & 0xFF) | kColumnRelative | (cell.col & kRowRelative));
}

// Relative rows are kept modulo the row count, as the compiler writes them.
void MakeRowRelative(PackedCell& cell, const CellPos& base) {
    cell.row = uint16_t((cell.row - uint16_t(base.row)) & kLastRow);
    cell.col |= kRowRelative;
}

void MakeLastColRelative(CellRange& range, const CellPos& base) {
    PackedCell c = RangeLastCell(range);
    MakeColRelative(c, base);
    range.col2 = int16_t(c.col);
}

void MakeLastRowRelative(CellRange& range, const CellPos& base) {
    PackedCell c = RangeLastCell(range);
    MakeRowRelative(c, base);
    range.row2 = int16_t(c.row);
    range.col2 = int16_t(c.col);
}

namespace {

// ---- Reading ---------------------------------------------------------------------

// One reference corner as BIFF stores it: the row, the column and the two
// relative flags (bit 15 row, bit 14 column, as in our column word).
struct BiffCorner {
    uint32_t row = 0;
    uint32_t col = 0;
    uint16_t flags = 0;
};

class PtgReader {
public:
    PtgReader(Session& session, const CellPos& origin, int version, UINT codePage, const BiffSheetRefs* sheets)
        : session_(session), origin_(origin), version_(version), codePage_(codePage), sheets_(sheets) {}
    ~PtgReader() {
        // Texts of a program that was not finished.
        for (int32_t id : strings_) PoolRelease(session_.stringPool, id);
        strings_.clear();
    }

    // A new code blob of the program, which owns its texts from then on.
    uint8_t* Translate(const uint8_t* tokens, size_t length) {
        if (!Run(tokens, length)) return nullptr;
        uint8_t* blob = NewCodeBlob(code_.data(), uint32_t(code_.size()));
        if (blob) Adopted();
        return blob;
    }

    // Translates into Code(); false when the tokens say what we cannot.
    bool Run(const uint8_t* tokens, size_t length) {
        size_t pos = 0;
        while (pos < length && tokens[pos] != 0) {
            tokenAt_.push_back({uint32_t(pos), uint32_t(code_.size())});
            uint8_t token = tokens[pos];
            const uint8_t* data = tokens + pos + 1;
            size_t available = length - pos - 1;
            uint32_t size = PtgSize(token, data, available, version_);
            if (size == kUnsupported || size > available) return false;
            if (!Token(token, data, size)) return false;
            pos += 1 + size;
        }
        tokenAt_.push_back({uint32_t(pos), uint32_t(code_.size())});
        Emit(kOpEnd);
        return ResolveJumps();
    }
    const std::vector<uint8_t>& Code() const { return code_; }
    // The program's copy took over its texts.
    void Adopted() { strings_.clear(); }

private:
    struct TokenStart {
        uint32_t token;  // offset in the BIFF tokens
        uint32_t code;   // offset in our program
    };
    struct Jump {
        uint32_t at;      // our op's offset
        uint32_t target;  // BIFF token offset it must reach
    };

    void Emit(uint8_t op) { code_.push_back(op); }
    void EmitU16(uint16_t v) {
        code_.push_back(uint8_t(v));
        code_.push_back(uint8_t(v >> 8));
    }
    void EmitF64(double v) {
        uint8_t b[8];
        le::WriteF64(b, v);
        code_.insert(code_.end(), b, b + 8);
    }
    void EmitCall(int32_t id, uint8_t count) {
        Emit(kOpCall);
        EmitU16(uint16_t(id));
        Emit(count);
    }

    bool Token(uint8_t token, const uint8_t* data, uint32_t size) {
        const uint8_t base = PtgBaseClass(token);
        BiffCursor in(data, size);
        switch (token) {
            case kPtgAdd: Emit(kOpAdd); return true;
            case kPtgSub: Emit(kOpSubtract); return true;
            case kPtgMul: Emit(kOpMultiply); return true;
            case kPtgDiv: Emit(kOpDivide); return true;
            case kPtgPower: Emit(kOpPower); return true;
            case kPtgConcat: Emit(kOpConcat); return true;
            case kPtgLT: Emit(kOpLess); return true;
            case kPtgLE: Emit(kOpLessEqual); return true;
            case kPtgEQ: Emit(kOpEqual); return true;
            case kPtgGE: Emit(kOpGreaterEqual); return true;
            case kPtgGT: Emit(kOpGreater); return true;
            case kPtgNE: Emit(kOpNotEqual); return true;
            case kPtgUplus: Emit(kOpUnaryPlus); return true;
            case kPtgUminus: Emit(kOpNegate); return true;
            case kPtgPercent: Emit(kOpPercent); return true;
            case kPtgParen: Emit(kOpParen); return true;
            case kPtgStr: return String(in);
            case kPtgAttr: return Attribute(data);
            case kPtgErr:
                Emit(kOpError);
                EmitU16(data[0]);
                return true;
            case kPtgBool:
                Emit(kOpBool);
                Emit(data[0] ? 1 : 0);
                return true;
            case kPtgInt:
                Emit(kOpNumber);
                EmitF64(double(le::ReadU16(data)));
                return true;
            case kPtgNum:
                Emit(kOpNumber);
                EmitF64(le::ReadF64(data));
                return true;
            default: break;
        }
        if (token < 0x20) return false;
        switch (base) {
            case kPtgFunc: return Function(le::ReadU16(data), -1);
            case kPtgFuncVar: return Function(le::ReadU16(data + 1), data[0] & 0x7F);
            case kPtgName: {
                const uint16_t record = le::ReadU16(data);
                if (record == 0) return false;
                const int32_t index = sheets_ ? sheets_->NameIndex(record - 1u) : record - 1;
                if (index < 0 || (sheets_ && sheets_->NameUntranslated(uint32_t(index)))) return false;
                Emit(kOpName);
                EmitU16(uint16_t(index));
                return true;
            }
            case kPtgRef:
            case kPtgRefN: {
                BiffCorner c = Corner(in);
                PackedCell cell;
                if (!Cell(c, base == kPtgRefN, false, cell)) return false;
                Emit(kOpCell);
                EmitCell(cell);
                return true;
            }
            case kPtgArea:
            case kPtgAreaN: {
                CellRange r;
                if (!Area(in, base == kPtgAreaN, r)) return false;
                Emit(kOpRange);
                EmitRange(r);
                return true;
            }
            case kPtgRef3d:
            case kPtgArea3d: return Reference3d(in, base == kPtgArea3d);
            default: return false;  // arrays, unions, memory tokens, errors, external names, ...
        }
    }

    bool String(BiffCursor& in) {
        std::u16string text;
        uint8_t count = in.U8();
        bool ok = version_ == kBiff5 ? ReadCountedBytes(in, count, codePage_, text) : ReadBiff8String(in, count, text);
        if (!ok) return false;
        int32_t id = PoolAdd(session_.stringPool, text.c_str(), uint32_t((text.size() + 1) * sizeof(char16_t)), 1);
        if (id < 0) return false;
        strings_.push_back(id);
        Emit(kOpText);
        uint8_t b[4];
        le::WriteU32(b, uint32_t(id));
        code_.insert(code_.end(), b, b + 4);
        return true;
    }

    bool Attribute(const uint8_t* data) {
        uint8_t flags = data[0];
        uint16_t distance = le::ReadU16(data + 1);
        // The token ends 4 bytes after its start: the target offsets count from there.
        const uint32_t end = tokenAt_.back().token + 4;
        if (flags & kAttrSum) {
            EmitCall(kFnSum, 1);
            return true;
        }
        if (flags & kAttrIf) {
            jumps_.push_back({uint32_t(code_.size()), end + distance});
            Emit(kOpJumpIfFalse);
            EmitU16(0);
            ++openIfs_;
            return true;
        }
        if (flags & kAttrGoto) {
            jumps_.push_back({uint32_t(code_.size()), end + distance + 1});
            Emit(kOpJump);
            EmitU16(0);
            return true;
        }
        if (flags & kAttrChoose) return false;
        return (flags & (kAttrVolatile | kAttrSpace)) != 0;
    }

    bool Function(uint16_t number, int count) {
        if (number >= kBiffOwnFunctionBase) return OwnFunction(number - kBiffOwnFunctionBase, count);
        const BiffFunction& f = BiffFunctionOf(number);
        if (f.ownId == kBiffNoFunction) return false;
        if (count < 0) count = f.minArgs;
        if (count < f.minArgs || count > f.maxArgs) return false;
        if (f.ownId == kFnIf && openIfs_ > 0) {
            // Excel's If with its jumps: our jump form.
            --openIfs_;
            EmitCall(kFnIf, uint8_t(count + kIfJumpFormBias));
            return true;
        }
        EmitCall(f.ownId, uint8_t(count));
        return true;
    }

    // A function of an .xlsx text that BIFF has no number for.
    bool OwnFunction(int32_t id, int count) {
        const FunctionEntry* e = FunctionEntryAt(id);
        if (!sheets_ || !sheets_->ownFunctions || !IsWorksheetFunction(id) || e->biffNumber != kNoBiffNumber ||
            count < e->minArgs || count > e->maxArgs)
            return false;
        EmitCall(id, uint8_t(count));
        return true;
    }

    BiffCorner Corner(BiffCursor& in) {
        BiffCorner c;
        if (version_ == kBiff8) {
            c.row = in.U16();
            uint16_t col = in.U16();
            c.col = col & 0x3FFF;
            c.flags = col & 0xC000;
        } else {
            uint16_t row = in.U16();
            c.row = row & 0x3FFF;
            c.flags = row & 0xC000;
            c.col = in.U8();
        }
        return c;
    }

    // A corner as a packed cell. `offsets`: relative parts are already
    // offsets (the N tokens of shared formulas). `last`: a row beyond our grid
    // is taken as the last row (whole columns of a 65536-row sheet).
    bool Cell(const BiffCorner& c, bool offsets, bool last, PackedCell& out) {
        const bool rowRel = c.flags & kRowRelative, colRel = c.flags & kColumnRelative;
        uint32_t row = c.row, col = c.col;
        if (!(offsets && colRel) && col > uint32_t(kLastColumn)) return false;
        if (!(offsets && rowRel) && row > uint32_t(kLastRow)) {
            if (!last) return false;
            row = kLastRow;
        }
        if (offsets) {
            // Offsets wrap modulo the row count, as the compiler writes them.
            out.row = uint16_t(rowRel ? (row & kLastRow) : row);
            out.col = uint16_t((col & 0xFF) | c.flags);
            return true;
        }
        out.row = uint16_t(row);
        out.col = uint16_t(col);
        if (colRel) MakeColRelative(out, origin_);
        if (rowRel) MakeRowRelative(out, origin_);
        return true;
    }

    bool Area(BiffCursor& in, bool offsets, CellRange& out) {
        BiffCorner first, last;
        if (version_ == kBiff8) {
            first.row = in.U16();
            last.row = in.U16();
            uint16_t c1 = in.U16(), c2 = in.U16();
            first.col = c1 & 0x3FFF;
            first.flags = c1 & 0xC000;
            last.col = c2 & 0x3FFF;
            last.flags = c2 & 0xC000;
        } else {
            uint16_t r1 = in.U16(), r2 = in.U16();
            first.row = r1 & 0x3FFF;
            first.flags = r1 & 0xC000;
            last.row = r2 & 0x3FFF;
            last.flags = r2 & 0xC000;
            first.col = in.U8();
            last.col = in.U8();
        }
        PackedCell a, b;
        if (in.Failed() || !Cell(first, offsets, false, a) || !Cell(last, offsets, true, b)) return false;
        out = CellRange{int16_t(a.row), int16_t(a.col), int16_t(b.row), int16_t(b.col)};
        return true;
    }

    bool Reference3d(BiffCursor& in, bool area) {
        int32_t first = -1, last = -1;
        if (version_ == kBiff8) {
            uint16_t index = in.U16();
            if (!sheets_ || index >= sheets_->externs.size()) return false;
            first = sheets_->externs[index].first;
            last = sheets_->externs[index].last;
        } else {
            int16_t external = int16_t(in.U16());
            in.Skip(8);
            first = in.U16();
            last = in.U16();
            if (external >= 0 || first > 255 || last > 255) return false;
        }
        if (!MapSheet(first) || !MapSheet(last) || first > last) return false;
        uint8_t operand[12] = {uint8_t(area ? kValueAreaRef3D : kValueCellRef3D), 0, uint8_t(first), uint8_t(last)};
        if (area) {
            CellRange r;
            if (!Area(in, false, r)) return false;
            le::WriteI16(operand + 4, r.row1);
            le::WriteI16(operand + 6, r.col1);
            le::WriteI16(operand + 8, r.row2);
            le::WriteI16(operand + 10, r.col2);
        } else {
            PackedCell c;
            if (!Cell(Corner(in), false, false, c) || in.Failed()) return false;
            le::WriteU16(operand + 4, c.row);
            le::WriteU16(operand + 6, c.col);
        }
        Emit(area ? kOpRange3D : kOpCell3D);
        code_.insert(code_.end(), operand, operand + 12);
        return true;
    }

    // A sheet of the file's sheet list to our sheet index.
    bool MapSheet(int32_t& sheet) const {
        if (!sheets_ || sheet < 0 || size_t(sheet) >= sheets_->sheetIndex.size()) return false;
        sheet = sheets_->sheetIndex[sheet];
        return sheet >= 0 && sheet <= 255;
    }

    void EmitCell(PackedCell c) {
        EmitU16(c.row);
        EmitU16(c.col);
    }
    void EmitRange(const CellRange& r) {
        EmitU16(uint16_t(r.row1));
        EmitU16(uint16_t(r.col1));
        EmitU16(uint16_t(r.row2));
        EmitU16(uint16_t(r.col2));
    }

    // Jumps were written with BIFF token offsets as targets: each becomes our
    // own distance to the program offset of that token.
    bool ResolveJumps() {
        for (const Jump& j : jumps_) {
            auto it = std::lower_bound(tokenAt_.begin(), tokenAt_.end(), j.target,
                                       [](const TokenStart& t, uint32_t v) { return t.token < v; });
            if (it == tokenAt_.end() || it->token != j.target) return false;  // into a token, or past the end
            int64_t offset = int64_t(it->code) - j.at - (code_[j.at] == kOpJump ? kJumpBase : kJumpIfFalseBase);
            if (offset < INT16_MIN || offset > INT16_MAX) return false;
            le::WriteI16(code_.data() + j.at + 1, int16_t(offset));
        }
        return true;
    }

    Session& session_;  // its pools take the program's texts
    CellPos origin_;
    int version_;
    UINT codePage_;
    const BiffSheetRefs* sheets_;
    // The working arrays, kept from one formula to the next: a file's
    // formulas are read one after another, and their arrays cost more to
    // allocate than to fill.
    struct Buffers {
        std::vector<uint8_t> code;
        std::vector<TokenStart> tokenAt;
        std::vector<Jump> jumps;
        std::vector<int32_t> strings;
    };
    static Buffers& Cleared() {
        static thread_local Buffers b;
        b.code.clear();
        b.tokenAt.clear();
        b.jumps.clear();
        b.strings.clear();
        return b;
    }
    Buffers& buffers_ = Cleared();
    std::vector<uint8_t>& code_ = buffers_.code;
    std::vector<TokenStart>& tokenAt_ = buffers_.tokenAt;
    std::vector<Jump>& jumps_ = buffers_.jumps;
    std::vector<int32_t>& strings_ = buffers_.strings;
    int openIfs_ = 0;
};

}  // namespace

uint8_t* PtgsToCode(Session& session, const CellPos& origin, const uint8_t* tokens, size_t length, int version,
                    UINT codePage, const BiffSheetRefs* sheets) {
    if (!tokens) return nullptr;
    PtgReader reader(session, origin, version, codePage, sheets);
    return reader.Translate(tokens, length);
}

ColumnPrograms::ColumnPrograms() { std::fill(std::begin(last_), std::end(last_), -1); }

int32_t ColumnPrograms::Reuse(Session& session, int column, const std::vector<uint8_t>& code) const {
    const int32_t id = last_[column & 0xFF];
    // The item may have been freed since, and its slot given to another.
    if (id < 0 || !PoolIdValid(session.formulaPool, id)) return -1;
    const auto* blob = static_cast<const uint8_t*>(PoolItem(session.formulaPool, id));
    if (CodeBlobLength(blob) != code.size() || std::memcmp(CodeBlobCode(blob), code.data(), code.size()) != 0)
        return -1;
    return PoolAddRef(session.formulaPool, id);
}

uint32_t FormulaFromPtgs(Session& session, const CellPos& origin, const uint8_t* tokens, size_t length, int version,
                         UINT codePage, const BiffSheetRefs* sheets, int32_t nameCount, ColumnPrograms* columns) {
    int32_t id = -1;
    PtgReader reader(session, origin, version, codePage, sheets);
    if (tokens && reader.Run(tokens, length)) {
        const std::vector<uint8_t>& code = reader.Code();
        // The same bytes passed the same check before.
        if (columns && (id = columns->Reuse(session, origin.col, code)) >= 0) return uint32_t(id);
        ProgramLimits limits;
        limits.kind = ProgramKind::Cell;
        limits.nameCount = nameCount;
        limits.session = &session;
        if (ValidateProgram(code.data(), uint32_t(code.size()), limits)) {
            // The blob image is made in a reused array and copied once, by
            // the pool: no heap block per formula.
            static thread_local std::vector<uint8_t> blob;
            blob.resize(kCodeBlobHeader + code.size());
            le::WriteU32(blob.data(), uint32_t(code.size()));
            std::memcpy(blob.data() + kCodeBlobHeader, code.data(), code.size());
            id = PoolAdd(session.formulaPool, blob.data(), uint32_t(blob.size()), 1);
            if (id >= 0) reader.Adopted();
            if (id >= 0 && columns) columns->Remember(origin.col, id);
        }
    }
    // Texts of a program not taken go with the reader.
    if (id < 0) id = SharedErrorProgram(session);
    return uint32_t(id);
}

// ---- Writing -------------------------------------------------------------------------

namespace {

uint8_t BinaryPtg(uint8_t op) {
    switch (op) {
        case kOpAdd: return kPtgAdd;
        case kOpSubtract: return kPtgSub;
        case kOpMultiply: return kPtgMul;
        case kOpDivide: return kPtgDiv;
        case kOpPower: return kPtgPower;
        case kOpConcat: return kPtgConcat;
        case kOpEqual: return kPtgEQ;
        case kOpLess: return kPtgLT;
        case kOpGreater: return kPtgGT;
        case kOpLessEqual: return kPtgLE;
        case kOpGreaterEqual: return kPtgGE;
        case kOpNotEqual: return kPtgNE;
        default: return 0;
    }
}

uint8_t UnaryPtg(uint8_t op) {
    switch (op) {
        case kOpUnaryPlus: return kPtgUplus;
        case kOpNegate: return kPtgUminus;
        case kOpPercent: return kPtgPercent;
        case kOpParen: return kPtgParen;
        default: return 0;
    }
}

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Row with the relative flags of the column word, BIFF5 style.
uint16_t RowWithFlags(uint16_t row, uint16_t colWord) { return uint16_t((row & 0x3FFF) | (colWord & 0xC000)); }

}  // namespace

namespace {

// Writes one program's tokens. The program is postfix like the tokens, so
// each instruction becomes its token in turn; what needs more is kept here:
// an operand stack (a function's reference arguments lose their value class,
// which only a lone reference token may), and the jumps, whose distances in
// tokens are known only once the whole program is written.
class PtgWriter {
public:
    PtgWriter(const Pool& strings, uint16_t originColumn, uint16_t originRow, std::vector<uint8_t>& tokens,
              bool byteStrings, UINT codePage, bool ownFunctions)
        : strings_(strings),
          base_(uint32_t(originRow) | (uint32_t(originColumn) << 16)),
          tokens_(tokens),
          byteStrings_(byteStrings),
          codePage_(codePage),
          ownFunctions_(ownFunctions) {
        tokens_.clear();
        stack_.clear();
        jumps_.clear();
        tokenOfCode_.clear();
    }

    // One instruction at `pos`; false when BIFF cannot say it.
    bool Instruction(uint32_t pos, uint8_t op, const uint8_t* operand) {
        const uint32_t start = uint32_t(tokens_.size());
        tokenOfCode_.push_back({pos, start});
        if (uint8_t p = BinaryPtg(op)) {
            if (stack_.size() < 2) return false;
            const uint32_t left = stack_[stack_.size() - 2].start;
            stack_.resize(stack_.size() - 2);
            stack_.push_back({left, false});
            tokens_.push_back(p);
            return true;
        }
        if (uint8_t p = UnaryPtg(op)) {
            if (stack_.empty()) return false;
            stack_.back().single = false;
            tokens_.push_back(p);
            return true;
        }
        switch (op) {
            case kOpEnd: return true;
            case kOpNumber:
            case kOpDate:
                tokens_.push_back(kPtgNum);
                tokens_.insert(tokens_.end(), operand, operand + 8);
                break;
            case kOpText: Text(operand); break;
            case kOpCell:
                tokens_.push_back(kPtgRef + kValueClass);
                Ref(operand);
                break;
            case kOpRange:
                tokens_.push_back(kPtgArea + kValueClass);
                Area(operand);
                break;
            case kOpCell3D:
            case kOpRange3D: Ref3d(op == kOpRange3D, operand); break;
            case kOpError:
                tokens_.push_back(kPtgErr);
                tokens_.push_back(operand[0]);
                break;
            case kOpBool:
                tokens_.push_back(kPtgBool);
                tokens_.push_back(operand[0] ? 1 : 0);
                break;
            case kOpName:
                tokens_.push_back(kPtgName + kValueClass);
                PutU16(tokens_, uint16_t(le::ReadU16(operand) + 1));
                tokens_.insert(tokens_.end(), 12, 0);
                break;
            case kOpJump:
            case kOpJumpIfFalse: return Jump(pos, op, operand);
            case kOpCall: return Call(operand);
            default: return false;  // not expressible in BIFF
        }
        stack_.push_back({start, true});
        return true;
    }

    // After the last instruction (the program's length): a reference result
    // keeps its reference class, and the jumps get their distances.
    bool Finish(uint32_t length, bool referenceResult) {
        tokenOfCode_.push_back({length, uint32_t(tokens_.size())});
        if (referenceResult && stack_.size() == 1 && stack_.back().single) DropValueClass(stack_.back().start);
        return PatchJumps();
    }

private:
    struct Operand {
        uint32_t start;  // token offset of the operand's first token
        bool single;     // the operand is that one token
    };
    struct JumpRec {
        uint32_t tokenAt;  // offset of the ptgAttr token
        uint32_t target;   // our program offset it reaches
    };

    void DropValueClass(uint32_t at) {
        uint8_t& t = tokens_[at];
        if (t >= 0x40 && t < 0x60) t -= kValueClass;
    }

    void Text(const uint8_t* operand) {
        const void* text = PoolItem(strings_, int32_t(le::ReadU32(operand)));
        std::u16string_view s = text ? static_cast<const char16_t*>(text) : u"";
        tokens_.push_back(kPtgStr);
        if (byteStrings_) {
            WriteByteString(s, codePage_, tokens_);
            return;
        }
        const size_t n = std::min<size_t>(s.size(), 255);
        tokens_.push_back(uint8_t(n));
        tokens_.push_back(0x01);
        for (size_t i = 0; i < n; ++i) PutU16(tokens_, s[i]);
    }

    // A cell's row with its relative flags, then its column.
    void Ref(const uint8_t* operand) {
        PackedCell c{le::ReadU16(operand), le::ReadU16(operand + 2)};
        const uint16_t flags = c.col;
        MakeRefAbsolute(c, base_);
        PutU16(tokens_, RowWithFlags(c.row, flags));
        tokens_.push_back(uint8_t(c.col));
    }

    void Area(const uint8_t* operand) {
        CellRange r{le::ReadI16(operand), le::ReadI16(operand + 2), le::ReadI16(operand + 4), le::ReadI16(operand + 6)};
        const uint16_t f1 = uint16_t(r.col1), f2 = uint16_t(r.col2);
        MakeRangeAbsolute(r, base_);
        PutU16(tokens_, RowWithFlags(uint16_t(r.row1), f1));
        PutU16(tokens_, RowWithFlags(uint16_t(r.row2), f2));
        tokens_.push_back(uint8_t(r.col1));
        tokens_.push_back(uint8_t(r.col2));
    }

    void Ref3d(bool area, const uint8_t* operand) {
        tokens_.push_back(uint8_t((area ? kPtgArea3d : kPtgRef3d) + kValueClass));
        // Negative: this workbook, naming (one-based) the EXTERNSHEET entry
        // of the first sheet, which the writer puts in sheet order. Readers
        // that take the sheet from that entry rather than from the sheet
        // numbers behind it find the right one.
        PutU16(tokens_, uint16_t(-(int(operand[2]) + 1)));
        tokens_.insert(tokens_.end(), 8, 0);
        PutU16(tokens_, operand[2]);
        PutU16(tokens_, operand[3]);
        if (area) Area(operand + 4);
        else Ref(operand + 4);
    }

    bool Jump(uint32_t pos, uint8_t op, const uint8_t* operand) {
        const int16_t offset = le::ReadI16(operand);
        const int64_t target = int64_t(pos) + offset + (op == kOpJump ? kJumpBase : kJumpIfFalseBase);
        if (target < 0) return false;
        jumps_.push_back({uint32_t(tokens_.size()), uint32_t(target)});
        tokens_.push_back(kPtgAttr);
        tokens_.push_back(op == kOpJump ? kAttrGoto : kAttrIf);
        PutU16(tokens_, 0);
        // The condition is consumed by the jump; the branches each push one
        // value that the call at the end takes, so the operand stack drops
        // the condition (or the branch) here.
        if (stack_.empty()) return false;
        stack_.pop_back();
        return true;
    }

    bool Call(const uint8_t* operand) {
        const uint32_t start = uint32_t(tokens_.size());
        const int32_t id = le::ReadU16(operand);
        int count = operand[2];
        const bool jumpForm = id == kFnIf && count > kIfJumpFormBias;
        if (jumpForm) count -= kIfJumpFormBias;
        int number = BiffNumberOfFunction(id);
        const BiffFunction& f = BiffFunctionOf(number);
        // Only the tokens of an .xlsx text call a function by its own id,
        // always with its count.
        const bool own = number < 0;
        if (own) {
            if (!ownFunctions_ || !IsWorksheetFunction(id)) return false;
            number = kBiffOwnFunctionBase + id;
        }
        // In the jump form the branches were taken off the stack by the
        // jumps; the call takes the condition's and branches' places.
        const size_t onStack = jumpForm ? 0 : size_t(count);
        if (stack_.size() < onStack) return false;
        for (size_t i = 0; i < onStack; ++i) {
            const Operand& arg = stack_[stack_.size() - onStack + i];
            const bool isRef = i == 0 ? f.firstIsRef : i == 1 ? f.secondIsRef : f.restAreRefs;
            if (isRef && arg.single) DropValueClass(arg.start);
        }
        stack_.resize(stack_.size() - onStack);
        if (!own && f.minArgs == f.maxArgs) {
            tokens_.push_back(kPtgFunc + kValueClass);
        } else {
            tokens_.push_back(kPtgFuncVar + kValueClass);
            tokens_.push_back(uint8_t(count));
        }
        PutU16(tokens_, uint16_t(number));
        stack_.push_back({start, false});
        return true;
    }

    // Jump distances: from the end of the ptgAttr token to the target token,
    // one less for goto.
    bool PatchJumps() {
        for (const JumpRec& j : jumps_) {
            auto it = std::lower_bound(tokenOfCode_.begin(), tokenOfCode_.end(), j.target,
                                       [](const std::pair<uint32_t, uint32_t>& p, uint32_t v) { return p.first < v; });
            if (it == tokenOfCode_.end() || it->first != j.target) return false;
            int64_t distance = int64_t(it->second) - (j.tokenAt + 4);
            if (tokens_[j.tokenAt + 1] == kAttrGoto) --distance;
            if (distance < 0 || distance > 0xFFFF) return false;
            tokens_[j.tokenAt + 2] = uint8_t(distance);
            tokens_[j.tokenAt + 3] = uint8_t(distance >> 8);
        }
        return true;
    }

    const Pool& strings_;  // the texts of the program's session
    const uint32_t base_;
    std::vector<uint8_t>& tokens_;
    const bool byteStrings_;
    const UINT codePage_;
    const bool ownFunctions_;
    // Scratch kept between calls: a save translates every formula cell.
    static thread_local std::vector<Operand> stack_;
    static thread_local std::vector<JumpRec> jumps_;
    static thread_local std::vector<std::pair<uint32_t, uint32_t>> tokenOfCode_;  // program offset -> token offset
};

thread_local std::vector<PtgWriter::Operand> PtgWriter::stack_;
thread_local std::vector<PtgWriter::JumpRec> PtgWriter::jumps_;
thread_local std::vector<std::pair<uint32_t, uint32_t>> PtgWriter::tokenOfCode_;

}  // namespace

bool CodeToPtgs(const Session& session, uint16_t originColumn, uint16_t originRow, const uint8_t* blob,
                std::vector<uint8_t>& tokens, bool byteStrings, bool referenceResult, UINT codePage,
                bool ownFunctions) {
    PtgWriter writer(session.stringPool, originColumn, originRow, tokens, byteStrings, codePage, ownFunctions);
    if (!blob) return false;
    const uint8_t* code = CodeBlobCode(blob);
    const uint32_t length = CodeBlobLength(blob);
    bool ok = true;
    const bool reachedEnd = ForEachToken(
        code, length, [&](uint32_t pos, uint8_t op) { return ok = writer.Instruction(pos, op, code + pos + 1); });
    return ok && reachedEnd && writer.Finish(length, referenceResult);
}
