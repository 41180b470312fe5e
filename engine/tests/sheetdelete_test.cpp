/*
 * Checks that deleting a sheet rewrites 3-D area references in place. AreaProgram builds a
 * one-record command stream over sheets first..last, AdjustTokensForSheetDelete rewrites its
 * opcode or sheet bytes, and RefOf reads both back. The second test runs the same rewrite through
 * WorkbookDeleteSheet over formula programs in the current session's pool and over the workbook's
 * defined names.
 */
#include <vector>

#include "engine/model/bytecode.h"
#include "engine/formula/cmdstream.h"
#include "sheet_fixture.h"
#include "engine/model/session.h"

using SheetDeleteTest = SheetTest;

namespace {

// op 16 over sheets first..last, then op 0.
uint8_t* AreaProgram(uint8_t first, uint8_t last) {
    CommandStream s;
    // Only the two sheet bytes vary; every other operand byte is the same in each case.
    uint8_t operand[12] = {kValueAreaRef3D, 0, first, last, 0, 0, 0, 0, 1, 0, 1, 0};
    WriteRecord(s, kOpRange3D, operand, 12);
    return FinishCommandStream(s);
}

struct Ref {
    uint8_t op, first, last;
    bool operator==(const Ref&) const = default;
};

// Code byte 0 is the opcode, and bytes 3 and 4 are operand bytes 2 and 3, the first and last
// sheet.
Ref RefOf(const uint8_t* blob) { return Ref{CodeBlobCode(blob)[0], CodeBlobCode(blob)[3], CodeBlobCode(blob)[4]}; }

}  // namespace

TEST_F(SheetDeleteTest, ThreeDReferencesFollowTheSheets) {
    struct Case {
        int deleted;
        uint8_t first, last;
        Ref expected;
    } cases[] = {
        {1, 1, 2, {kOpRange3D, 1, 1}}, {1, 1, 1, {kOpDeletedRange3D, 1, 1}},
        {1, 0, 0, {kOpRange3D, 0, 0}}, {1, 2, 2, {kOpRange3D, 1, 1}},
        {1, 0, 2, {kOpRange3D, 0, 1}}, {0, 0, 0, {kOpDeletedRange3D, 0, 0}},
        {0, 0, 2, {kOpRange3D, 0, 1}}, {0, kNoFirstSheet, kNoLastSheet, {kOpRange3D, kNoFirstSheet, kNoLastSheet}},
    };
    // Deleting sheet 1: a range on sheet 1 alone becomes the deleted opcode, one below stays, one
    // above shifts down, and 1..2 or 0..2 loses one from its end; ranges marked
    // kNoFirstSheet..kNoLastSheet stay as they are.
    for (const Case& c : cases) {
        uint8_t* blob = AreaProgram(c.first, c.last);
        AdjustTokensForSheetDelete(blob, c.deleted);
        EXPECT_EQ(RefOf(blob), c.expected) << c.deleted << " " << int(c.first) << ".." << int(c.last);
        FreeCodeBlob(blob);
    }
}

TEST_F(SheetDeleteTest, DeletingASheetAdjustsCellFormulasAndNames) {
    uint8_t* cellProgram = AreaProgram(1, 2);
    int32_t item = PoolAdd(CurrentSession().formulaPool, cellProgram, uint32_t(CodeBlobSize(cellProgram)), 1);
    HeapFreeBlock(cellProgram);
    uint8_t* aloneProgram = AreaProgram(1, 1);
    int32_t alone = PoolAdd(CurrentSession().formulaPool, aloneProgram, uint32_t(CodeBlobSize(aloneProgram)), 1);
    HeapFreeBlock(aloneProgram);
    DefinedName span{StrDup(u"Span"), AreaProgram(1, 2), -1};
    DefinedName only{StrDup(u"Only"), AreaProgram(1, 1), -1};
    ArraySetAtGrow(*doc->names, 0, span);
    ArraySetAtGrow(*doc->names, 1, only);

    // Pool programs and names over 1..2 shrink to 1..1, and those over sheet 1 alone become the
    // deleted opcode.
    WorkbookDeleteSheet(*doc, 1);

    EXPECT_EQ(RefOf(static_cast<uint8_t*>(PoolItem(CurrentSession().formulaPool, item))), (Ref{kOpRange3D, 1, 1}));
    EXPECT_EQ(RefOf(static_cast<uint8_t*>(PoolItem(CurrentSession().formulaPool, alone))),
              (Ref{kOpDeletedRange3D, 1, 1}));
    EXPECT_EQ(RefOf((*doc->names)[0].program), (Ref{kOpRange3D, 1, 1}));
    EXPECT_EQ(RefOf((*doc->names)[1].program), (Ref{kOpDeletedRange3D, 1, 1}));
    EXPECT_TRUE(PoolIdValid(CurrentSession().formulaPool, item));  // the walk kept the pool whole
    // A new add after the delete still gets a valid id.
    int32_t next = PoolAdd(CurrentSession().formulaPool, "\x01\x00\x00\x00\x00", 5, 1);
    EXPECT_GE(next, 0);
}
