/*
 * Tests the bytecode layer: opcode operand sizes, and how a CommandStream grows, fails and is
 * patched. It also covers the records streams write and the string and formula pool references
 * that code blobs take, copy, release and remap on load. Hand-built blobs carry a four-byte
 * little-endian code length before the code.
 */
#include <cstring>
#include <string>
#include <vector>

#include "engine/formula/validate.h"
#include "engine/model/bytecode.h"
#include "engine/formula/cmdstream.h"
#include "engine/formula/functable.h"
#include "engine/model/heap.h"
#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "engine_fixture.h"
#include "platform/base/endian.h"
#include "engine/model/session.h"

using BytecodeTest = EngineTest;

namespace {

// Copies only the code bytes, without the length prefix, for comparison with expected vectors.
std::vector<uint8_t> Code(const uint8_t* blob) {
    return std::vector<uint8_t>(CodeBlobCode(blob), CodeBlobCode(blob) + CodeBlobLength(blob));
}

}  // namespace

TEST(OpcodeLengthsTest, OperandBytesByOpcode) {
    const uint8_t expected[41] = {0, 8, 3, 12, 2, 0, 0, 0, 0,  0,  0, 4, 4, 4, 8, 12, 12, 0, 0, 0, 0,
                                  0, 0, 0, 0,  0, 0, 2, 1, 12, 12, 4, 8, 8, 2, 2, 2,  0,  2, 2, 2};
    for (int op = 0; op <= 40; ++op) EXPECT_EQ(OpcodeLength(op), expected[op]) << op;
    // Every opcode above 40 reports 255, the value the walkers treat as unknown. Lookup uses only
    // the low byte, so 0x101 reads as opcode 1.
    for (int op = 41; op < 256; ++op) EXPECT_EQ(OpcodeLength(op), 255) << op;
    EXPECT_EQ(OpcodeLength(0x100 + 1), 8);  // indexed by the low byte
}

TEST_F(BytecodeTest, FinishingAnEmptyStreamGivesOpZeroAlone) {
    CommandStream s;
    uint8_t* blob = FinishCommandStream(s);
    ASSERT_NE(blob, nullptr);
    // Finishing appends a 0 byte, so even an empty stream yields one byte of code.
    EXPECT_EQ(Code(blob), std::vector<uint8_t>{0});

    CommandStream t;
    uint8_t b = kOpAdd;
    t.Write(1, &b);
    uint8_t* blob2 = FinishCommandStream(t);
    ASSERT_NE(blob2, nullptr);
    EXPECT_EQ(Code(blob2), (std::vector<uint8_t>{kOpAdd, 0}));
    FreeCodeBlob(blob);
    FreeCodeBlob(blob2);
}

TEST_F(BytecodeTest, CapacityGrowsByTheWriteOrBy2048) {
    CommandStream s;
    std::vector<uint8_t> big(5000, 1);
    s.Write(5000, big.data());
    // A first write larger than 2048 grows capacity to exactly its size. The next 10 bytes add one
    // 2048 step, giving 5000 + 2048 = 7048. A small first write gets 2048.
    EXPECT_EQ(s.capacity, 5000u);
    s.Write(10, big.data());
    EXPECT_EQ(s.capacity, 7048u);
    EXPECT_EQ(s.length, 5010u);
    CommandStream t;
    t.Write(3, big.data());
    EXPECT_EQ(t.capacity, 2048u);
}

TEST_F(BytecodeTest, LongStreamsGrowByHalfOfWhatTheyHold) {
    // A long formula is written a few bytes at a time: past 64 KB each
    // growth adds half the capacity, so the copies stay few.
    CommandStream s;
    const uint8_t b[9] = {};
    int grows = 0;
    uint32_t capacity = 0;
    while (s.length < 4'000'000) {
        s.Write(9, b);
        if (s.capacity != capacity) ++grows;
        capacity = s.capacity;
    }
    // It takes 444445 writes of nine bytes to reach four million, giving 4000005. Below 64 KB
    // capacity rises in 32 steps of 2048; from 65536, eleven growths by half pass four million, so
    // the count stays under 44.
    EXPECT_EQ(s.length, 4'000'005u);
    EXPECT_LT(grows, 32 + 12);  // 32 steps of 2048 up to 64 KB, then x1.5
    CommandStream t;
    std::vector<uint8_t> block(65536, 1);
    t.Write(65536, block.data());
    t.Write(1, b);
    // One byte past 65536 adds half of that, 32768.
    EXPECT_EQ(t.capacity, 65536u + 32768u);
}

TEST_F(BytecodeTest, AFailedGrowSpendsTheStream) {
    ScopedAllocationFaults faults;
    CommandStream s;
    uint8_t b[4] = {1, 2, 3, 4};
    s.Write(4, b);
    std::vector<uint8_t> big(3000, 7);
    FailNthAllocation(1);
    s.Write(3000, big.data());  // grow fails
    // The failed grow reports out of memory and drops both buffer and capacity, while length stays
    // as it was.
    EXPECT_EQ(AppErrorPending(), kErrOutOfMemory);
    EXPECT_EQ(s.buffer, nullptr);
    EXPECT_EQ(s.capacity, 0u);
    ClearAllocationFaults();
    s.Write(4, b);  // ignored: writing at the old length would overrun a fresh block
    EXPECT_EQ(s.buffer, nullptr);
    EXPECT_EQ(FinishCommandStream(s), nullptr);
    // Only a reset makes the stream writable again; the blob then holds the four bytes plus the
    // terminator, 5 in all.
    ResetCommandStream(s);  // usable again afterwards
    ClearAppError();
    s.Write(4, b);
    uint8_t* blob = FinishCommandStream(s);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(CodeBlobLength(blob), 5u);
    FreeCodeBlob(blob);
}

TEST_F(BytecodeTest, AWriteAfterFreeBufferIsIgnored) {
    CommandStream s;
    uint8_t b[2] = {kOpAdd, kOpAdd};
    s.Write(2, b);
    CommandStreamFreeBuffer(s);
    EXPECT_EQ(s.length, 2u);  // kept, as FreeBuffer leaves it
    s.Write(2, b);
    EXPECT_EQ(s.buffer, nullptr);
    EXPECT_EQ(FinishCommandStream(s), nullptr);
}

TEST_F(BytecodeTest, WriteAtPatchesOnlyWhatWasWritten) {
    CommandStream s;
    uint8_t zero[4] = {};
    s.Write(4, zero);
    uint8_t patch[2] = {9, 9};
    // Patches are accepted only when they lie wholly inside what was written. Two bytes at offset
    // 3 would end at 5, past length 4. 0xFFFFFFFF plus 2 wraps in 32 bits.
    s.WriteAt(2, patch, 2);
    s.WriteAt(3, patch, 2);           // runs past the end: ignored
    s.WriteAt(0xFFFFFFFF, patch, 2);  // wraps: ignored
    EXPECT_EQ(std::vector<uint8_t>(s.buffer, s.buffer + 4), (std::vector<uint8_t>{0, 0, 9, 9}));
}

TEST_F(BytecodeTest, FunctionCallRecordsCarryTheEntryMinimum) {
    CommandStream s;
    WriteFunctionCall(s, 141);
    WriteFunctionCall(s, 143);
    WriteFunctionCall(s, kCmdSetCell);
    // Three calls give three records of four bytes each.
    EXPECT_EQ(std::vector<uint8_t>(s.buffer, s.buffer + s.length),
              (std::vector<uint8_t>{2, 141, 0, 40, 2, 143, 0, 8, 2, 128, 0, 4}));
}

TEST_F(BytecodeTest, StringRecordsOwnOneReference) {
    CommandStream s;
    WriteStringRecord(s, u"abc");
    uint8_t* blob = FinishCommandStream(s);
    ASSERT_NE(blob, nullptr);
    // The string's pool id follows the one-byte opcode. The finished blob holds one reference,
    // each duplicate adds one and each free drops one, and freeing the last blob releases the id.
    int32_t id = int32_t(le::ReadU32(CodeBlobCode(blob) + 1));
    EXPECT_EQ(PoolRefCount(CurrentSession().stringPool, id), 1u);
    uint8_t* copy = DuplicateCodeBlob(blob);
    EXPECT_EQ(PoolRefCount(CurrentSession().stringPool, id), 2u);
    FreeCodeBlob(copy);
    EXPECT_EQ(PoolRefCount(CurrentSession().stringPool, id), 1u);
    FreeCodeBlob(blob);
    EXPECT_FALSE(PoolIdValid(CurrentSession().stringPool, id));
}

TEST_F(BytecodeTest, ADuplicatedFormulaValueGetsItsOwnRecord) {
    // The pool item is the code's length in four little-endian bytes followed by the code itself.
    uint8_t code[] = {kOpNumber, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, kOpEnd};
    uint8_t item[4 + sizeof code];
    le::WriteU32(item, sizeof code);
    std::memcpy(item + 4, code, sizeof code);
    int32_t program = PoolAdd(CurrentSession().formulaPool, item, sizeof item, 1);
    auto* rec = EngineNew<FormulaRec>();
    rec->program = uint32_t(program);
    rec->origin = CellPos{3, 2, 0};
    CellValue v;
    v.SetFormula(rec);

    CommandStream s;
    WriteValueRecord(s, v);
    WriteOp(s, kOpPop);
    uint8_t* blob = FinishCommandStream(s);
    ASSERT_NE(blob, nullptr);
    uint8_t* copy = DuplicateCodeBlob(blob);
    ASSERT_NE(copy, nullptr);
    CellValue a, b;
    a.Read(CodeBlobCode(blob) + 1);
    b.Read(CodeBlobCode(copy) + 1);
    ASSERT_EQ(b.Type(), kValueFormula);
    // The copy gets a new FormulaRec with the same origin, and each record holds its own reference
    // to the program: count 2, released once both blobs are freed.
    EXPECT_NE(a.Formula(), b.Formula());
    EXPECT_EQ(b.Formula()->origin.row, 3);
    EXPECT_EQ(PoolRefCount(CurrentSession().formulaPool, program), 2u);
    FreeCodeBlob(blob);  // ASan reports a double free if the record were shared
    FreeCodeBlob(copy);
    EXPECT_FALSE(PoolIdValid(CurrentSession().formulaPool, program));
}

TEST_F(BytecodeTest, LoadingMapsStringsAndNotesVolatileCalls) {
    int32_t id = PoolAdd(CurrentSession().stringPool, u"x", 4, 0);
    CommandStream s;
    WriteOpU32(s, kOpText, 0);  // the file's string 0
    WriteCall(s, kFnNow, 0);
    WriteOpU16(s, kOpName, 1);
    uint8_t* blob = FinishCommandStream(s);
    int32_t stringMap[1] = {id};
    int32_t nameMap[2] = {5, 0x10007};
    // Starts at 7 so the test shows the call overwrites it: NOW sets it to 1, and the SUM blob
    // below sets it back to 0.
    uint32_t isVolatile = 7;
    RemapTokensAfterLoad(CurrentSession(), blob, stringMap, 1, nameMap, 2, &isVolatile);
    EXPECT_EQ(isVolatile, 1u);
    // File string 0 maps through stringMap to the pool id, which then holds one reference.
    EXPECT_EQ(int32_t(le::ReadU32(CodeBlobCode(blob) + 1)), id);
    EXPECT_EQ(PoolRefCount(CurrentSession().stringPool, id), 1u);
    // Name 1 maps to 0x10007, and only its low 16 bits, 7, are written at code offset 10.
    EXPECT_EQ(le::ReadU16(CodeBlobCode(blob) + 10), 7);  // low 16 bits
    FreeCodeBlob(blob);

    CommandStream t;
    WriteCall(t, kFnSum, 1);
    uint8_t* sum = FinishCommandStream(t);
    // Null maps with zero counts are accepted when the code has nothing to map.
    RemapTokensAfterLoad(CurrentSession(), sum, nullptr, 0, nullptr, 0, &isVolatile);
    EXPECT_EQ(isVolatile, 0u);
    FreeCodeBlob(sum);
}

TEST_F(BytecodeTest, WalkersStopAtADamagedProgram) {
    // A truncated operand and an invalid opcode end the walk inside the blob.
    uint8_t truncated[] = {2, 0, 0, 0, kOpText, 1, 2};
    ReleaseTokenRefs(truncated);
    AddTokenRefs(truncated);
    uint8_t invalid[] = {2, 0, 0, 0, 99, kOpText};
    ReleaseTokenRefs(invalid);
    int visited = 0;
    // The walk returns false without calling the visitor, because the invalid opcode is detected
    // before any token is handed out.
    EXPECT_FALSE(ForEachToken(invalid + 4, 2, [&](uint32_t, uint8_t) { return ++visited, true; }));
    EXPECT_EQ(visited, 0);
}
