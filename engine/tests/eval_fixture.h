// Programs assembled record by record, formula cells made from them, and a
// fresh workbook to evaluate them in.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "engine/model/bytecode.h"
#include "engine/formula/cmdstream.h"
#include "engine/formula/evaluator.h"
#include "engine/model/heap.h"
#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "platform/base/endian.h"
#include "sheet_fixture.h"
#include "engine/model/session.h"

// A relative reference to the cell `dc` columns and `dr` rows away.
inline PackedCell Rel(int dc, int dr) {
    // The row offset goes into the low 14 bits of the row word. The column offset goes into the
    // low 8 bits of the column word, with both relative flags set. Negative offsets keep their
    // two's-complement low bits, so Rel(-1, 0) stores column bits 0xFF.
    return PackedCell{uint16_t(dr & 0x3FFF), uint16_t(kColumnRelative | kRowRelative | (dc & 0xFF))};
}
// Absolute references carry no flags, only the raw row and column.
inline PackedCell Abs(int column, int row) { return PackedCell{uint16_t(row), uint16_t(column)}; }

// Each call appends exactly one record to the stream and returns the same Program, so a formula
// reads left to right in postfix order. The destructor resets the stream.
class Program {
public:
    Program() { CommandStreamInit(stream_); }
    ~Program() { ResetCommandStream(stream_); }

    // clang-format off
    Program& Num(double v) { WriteOpF64(stream_, kOpNumber, v); return *this; }
    Program& Date(double v) { WriteOpF64(stream_, kOpDate, v); return *this; }
    Program& Int(int32_t v) { WriteOpU32(stream_, kOpInteger, uint32_t(v)); return *this; }
    Program& Text(const char16_t* t) { WriteStringRecord(stream_, t); return *this; }
    Program& Bool(bool b) { WriteOpU8(stream_, kOpBool, b ? 1 : 0); return *this; }
    Program& Err(uint16_t code) { WriteOpU16(stream_, kOpError, code); return *this; }
    Program& Op(uint8_t op) { WriteOp(stream_, op); return *this; }
    Program& Call(int id, int count) { WriteCall(stream_, id, uint8_t(count)); return *this; }
    Program& Cell(PackedCell c) { WriteOpU32(stream_, kOpCell, PackedCellBits(c)); return *this; }
    // clang-format on
    Program& Cell(int column, int row) { return Cell(Abs(column, row)); }
    // The operand is 8 little-endian bytes: the first corner's row then column, then the second
    // corner's row then column.
    Program& Range(PackedCell a, PackedCell b) {
        uint8_t bytes[8];
        le::WriteU16(bytes, a.row);
        le::WriteU16(bytes + 2, a.col);
        le::WriteU16(bytes + 4, b.row);
        le::WriteU16(bytes + 6, b.col);
        WriteRecord(stream_, kOpRange, bytes, 8);
        return *this;
    }
    Program& Range(int c1, int r1, int c2, int r2) { return Range(Abs(c1, r1), Abs(c2, r2)); }
    // 12 bytes: a leading 9 and 0, the first and last sheet index each cut to one byte, then two
    // row/column corners as 16-bit values.
    Program& Range3D(int sheet1, int sheet2, int c1, int r1, int c2, int r2) {
        uint8_t bytes[12] = {9, 0, uint8_t(sheet1), uint8_t(sheet2)};
        le::WriteU16(bytes + 4, uint16_t(r1));
        le::WriteU16(bytes + 6, uint16_t(c1));
        le::WriteU16(bytes + 8, uint16_t(r2));
        le::WriteU16(bytes + 10, uint16_t(c2));
        WriteRecord(stream_, kOpRange3D, bytes, 12);
        return *this;
    }
    // Same 12-byte layout as Range3D, but with a leading 8 and one corner only, so the last four
    // bytes stay zero.
    Program& Cell3D(int sheet1, int sheet2, int column, int row) {
        uint8_t bytes[12] = {8, 0, uint8_t(sheet1), uint8_t(sheet2)};
        le::WriteU16(bytes + 4, uint16_t(row));
        le::WriteU16(bytes + 6, uint16_t(column));
        WriteRecord(stream_, kOpCell3D, bytes, 12);
        return *this;
    }
    Program& U16(uint8_t op, uint16_t v) {
        WriteOpU16(stream_, op, v);
        return *this;
    }
    // The stream length so far, which is the offset where the next record starts. Jump operands in
    // the tests are computed from it.
    uint32_t Here() const { return stream_.length; }

    // The finished program as a private-heap CodeBlob (the caller frees it).
    uint8_t* Blob() { return FinishCommandStream(stream_); }
    // The finished program as a FormulaPool item with one reference.
    int32_t PoolId() {
        // The finished blob is freed as soon as PoolAdd has returned the id. The pool item starts
        // with one reference.
        uint8_t* blob = Blob();
        int32_t id = PoolAdd(CurrentSession().formulaPool, blob, uint32_t(CodeBlobSize(blob)), 1);
        HeapFreeBlock(blob);
        return id;
    }

private:
    CommandStream stream_;
};

// Adds to SheetTest ways to place formula cells and boolean, error and date values, and to run a
// program and read its result as one expected type.
class EvalTest : public SheetTest {
protected:
    // Stores a formula cell running `program`; returns its record.
    FormulaRec* PutProgram(Worksheet& s, int column, int row, Program& program) {
        return PutProgramId(s, column, row, program.PoolId());
    }
    FormulaRec* PutProgram(int column, int row, Program& program) { return PutProgram(*sheet, column, row, program); }
    // Allocates a FormulaRec pointing at pool item `id`. Its origin is recorded row first, then
    // column, then the sheet's index. The record is stored as the cell's value and returned, so a
    // test can preset its result before evaluating.
    FormulaRec* PutProgramId(Worksheet& s, int column, int row, int32_t id) {
        auto* rec = EngineNew<FormulaRec>();
        rec->program = uint32_t(id);
        rec->origin = CellPos{int16_t(row), int16_t(column), int16_t(s.index)};
        CellRecord cell;
        cell.value.SetFormula(rec);
        SheetStoreCell(s, column, row, cell);
        return rec;
    }

    // Evaluates a program as the formula of cell Z100 (column 25, row 99) and
    // returns its result.
    CellValue Run(Program& program) {
        FormulaRec* rec = PutProgram(25, 99, program);
        EvaluateFormula(rec);
        // Each evaluation must leave the value stack empty, whatever the program did.
        EXPECT_EQ(EvalDepth(), 0);
        return rec->result;
    }
    double RunNumber(Program& program) {
        CellValue v = Run(program);
        // Dates are accepted too, because date arithmetic keeps the date type.
        EXPECT_TRUE(v.Type() == kValueNumber || v.Type() == kValueDate) << int(v.Type());
        return v.Number();
    }
    uint32_t RunError(Program& program) {
        CellValue v = Run(program);
        EXPECT_EQ(v.Type(), kValueError);
        // After recording the failure, returns 0 rather than reading an error code from a value
        // that is not an error; RunBool likewise returns -1.
        return v.Type() == kValueError ? v.ErrorCode() : 0;
    }
    int RunBool(Program& program) {
        CellValue v = Run(program);
        EXPECT_EQ(v.Type(), kValueBool);
        return v.Type() == kValueBool ? int(v.PayloadU32()) : -1;
    }
    std::u16string RunText(Program& program) {
        CellValue v = Run(program);
        EXPECT_EQ(v.Type(), kValueText);
        return ValueText(v);
    }

    void PutBool(int column, int row, bool b) {
        CellRecord cell;
        cell.value.SetBool(b);
        SheetStoreCell(*sheet, column, row, cell);
    }
    void PutError(int column, int row, uint32_t code) {
        CellRecord cell;
        cell.value.SetError(code);
        SheetStoreCell(*sheet, column, row, cell);
    }
    void PutDate(int column, int row, double serial) {
        CellRecord cell;
        cell.value.SetDate(serial);
        SheetStoreCell(*sheet, column, row, cell);
    }
};
