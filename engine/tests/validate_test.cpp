/*
 * Exercises the bytecode validator with hand-assembled programs. Small builders emit each
 * instruction's bytes, Cat joins them, and Valid runs ValidateProgram with a program kind and a
 * name count. The tests pair programs the validator must accept with damaged ones it must refuse.
 * They then check the rules for each kind: Task programs may loop and call task functions, and
 * Command programs may call internal commands. ValidateCodeBlob is checked against its length
 * header, and the session's shared error program against its cached pool id.
 */
#include <initializer_list>
#include <vector>

#include "engine/model/bytecode.h"
#include "engine/model/pool.h"
#include "engine/formula/validate.h"
#include "engine/model/value.h"
#include "engine_fixture.h"
#include "platform/base/endian.h"
#include "engine/model/session.h"

using ValidateTest = EngineTest;

namespace {

using Bytes = std::vector<uint8_t>;

// Joins instruction fragments in order, so a program reads left to right in the order it executes.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// A number literal: the opcode, then an eight-byte payload. The other builders write their 16-bit
// operands low byte first.
Bytes Num() { return {kOpNumber, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}; }
Bytes Small(uint16_t v) { return {kOpSmallInt, uint8_t(v), uint8_t(v >> 8)}; }
// Call operands are a 16-bit function id, then one byte for the argument count the call claims.
Bytes Call(uint16_t id, uint8_t n) { return {kOpCall, uint8_t(id), uint8_t(id >> 8), n}; }
// Jump offsets are signed. The cast to uint16_t keeps the two's-complement bits, so a negative
// offset encodes as a backward jump.
Bytes Jump(uint8_t op, int16_t off) { return {op, uint8_t(off), uint8_t(uint16_t(off) >> 8)}; }
const Bytes kEnd = {kOpEnd};

// Cell programs with no names unless told otherwise. Every other limit keeps its default, which
// the string test below relies on.
bool Valid(const Bytes& code, ProgramKind kind = ProgramKind::Cell, int names = 0) {
    ProgramLimits limits;
    limits.kind = kind;
    limits.nameCount = names;
    return ValidateProgram(code.data(), uint32_t(code.size()), limits);
}

// If(TRUE, 1, 2) and If(TRUE, 1) as the compiler lays them out.
Bytes IfThree(int16_t falseOffset = 6) {
    // clang-format off
    return Cat({{kOpBool, 1}, Jump(kOpJumpIfFalse, falseOffset), Small(1), Jump(kOpJump, 9), Small(2),
                Jump(kOpJump, 3), Call(37, 13), kEnd});
    // clang-format on
}
Bytes IfTwo() { return Cat({{kOpBool, 1}, Jump(kOpJumpIfFalse, 6), Small(1), Jump(kOpJump, 3), Call(37, 12), kEnd}); }

}  // namespace

TEST_F(ValidateTest, AcceptsWhatTheCompilerMakes) {
    EXPECT_TRUE(Valid(Cat({Num(), kEnd})));
    EXPECT_TRUE(Valid(Cat({Num(), Num(), Num(), {kOpMultiply, kOpAdd}, kEnd})));
    EXPECT_TRUE(Valid(Cat({Num(), Num(), Call(3, 2), kEnd})));
    EXPECT_TRUE(Valid(IfThree()));
    EXPECT_TRUE(Valid(IfTwo()));
    // A name reference with index 1 is in range only because two names are allowed here.
    EXPECT_TRUE(Valid(Cat({{kOpName, 1, 0}, kEnd}), ProgramKind::Name, 2));
    // The prebuilt error program must pass as an ordinary Cell program.
    EXPECT_TRUE(Valid(Bytes(kErrorProgramCode, kErrorProgramCode + kErrorProgramLength)));
}

TEST_F(ValidateTest, RefusesDamagedPrograms) {
    struct Case {
        const char* what;
        Bytes code;
    } cases[] = {
        {"op 41", Cat({Num(), {41}, kEnd})},
        {"truncated operand", Bytes{kOpNumber, 0, 0, 0}},
        {"no end", Cat({Num()})},
        {"empty", Bytes{}},
        {"op 0 before the end", Cat({Num(), kEnd, Small(1), kEnd})},
        {"jump outside",
         Cat({{kOpBool, 1}, Jump(kOpJumpIfFalse, 200), Small(1), Jump(kOpJump, 3), Call(37, 12), kEnd})},
        {"jump into an operand", IfThree(7)},
        {"jump backwards", Cat({Small(1), Jump(kOpJump, -7), kEnd})},
        {"function id 199", Cat({Call(199, 0), kEnd})},
        {"function id 300", Cat({Call(300, 0), kEnd})},
        {"internal command", Cat({Small(1), Call(129, 1), kEnd})},
        {"task function", Cat({Call(157, 0), kEnd})},
        {"too few arguments", Cat({Call(3, 0), kEnd})},
        {"too many arguments", Cat({Num(), Call(0, 2), kEnd})},
        {"op 3", Cat({{kOpValue, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kEnd})},
        {"op 38", Cat({Num(), {kOpSetVariable, 0, 0}, Num(), kEnd})},
        {"op 39", Cat({{kOpGetVariable, 0, 0}, kEnd})},
        {"op 40", Cat({{kOpRunTask, 0, 0}, Num(), kEnd})},
        {"string not live", Cat({{kOpText, 5, 0, 0, 0}, kEnd})},
        {"name index", Cat({{kOpName, 2, 0}, kEnd})},
        {"stack underflow", Cat({Num(), {kOpAdd}, kEnd})},
        {"call pops more than pushed", Cat({Num(), Call(3, 2), kEnd})},
        {"two results", Cat({Num(), Num(), kEnd})},
        {"no result", kEnd},
    };
    // Every case runs with two names allowed, so "name index" fails because index 2 is out of
    // range, not because names are absent. The streamed text says which case failed.
    for (const Case& c : cases) EXPECT_FALSE(Valid(c.code, ProgramKind::Cell, 2)) << c.what;
}

TEST_F(ValidateTest, StringsAreLiveOrBelowTheFileCount) {
    int32_t id = PoolAdd(CurrentSession().stringPool, u"a", 4, 1);
    Bytes code = Cat({{kOpText, uint8_t(id), 0, 0, 0}, kEnd});
    // With default limits, a live pool id is enough.
    EXPECT_TRUE(Valid(code));
    ProgramLimits file;
    // Once a file's string count is set, the id must lie below it even though the string is live:
    // a count of id refuses it, and id + 1 admits it.
    file.stringCount = id;
    EXPECT_FALSE(ValidateProgram(code.data(), uint32_t(code.size()), file));
    file.stringCount = id + 1;
    EXPECT_TRUE(ValidateProgram(code.data(), uint32_t(code.size()), file));
}

TEST_F(ValidateTest, TaskProgramsMayLoopAndCallTaskFunctions) {
    // while TRUE: x = 1 end
    Bytes loop =
        Cat({{kOpBool, 1}, Jump(kOpJumpIfFalse, 9), Small(1), {kOpSetVariable, 0, 0}, Jump(kOpJump, -15), kEnd});
    EXPECT_TRUE(Valid(loop, ProgramKind::Task));
    // The same loop is refused in a Cell program.
    EXPECT_FALSE(Valid(loop, ProgramKind::Cell));
    // A task function is accepted in a Task program, and its result is popped before the end.
    EXPECT_TRUE(Valid(Cat({Call(157, 0), {kOpPop}, kEnd}), ProgramKind::Task));
    EXPECT_FALSE(Valid(Cat({Small(1), Call(140, 4), kEnd}), ProgramKind::Task));
    // A loop back to a depth other than the one it left is refused.
    Bytes unbalanced = Cat({Small(1), Jump(kOpJump, -7), kEnd});
    EXPECT_FALSE(Valid(unbalanced, ProgramKind::Task));
}

TEST_F(ValidateTest, CommandProgramsCallInternalCommands) {
    Bytes value = {kOpValue, kValueNumber, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    Bytes store = Cat({Small(1), Small(2), Small(0), value, Call(128, 4), kEnd});
    EXPECT_TRUE(Valid(store, ProgramKind::Command));
    EXPECT_FALSE(Valid(store, ProgramKind::Cell));
    EXPECT_FALSE(Valid(store, ProgramKind::Task));
    // One value short of what the command pops.
    EXPECT_FALSE(Valid(Cat({Small(1), Small(2), value, Call(128, 4), kEnd}), ProgramKind::Command));
    // The sort command pops nine values although its record says eight.
    Bytes nine;
    for (int i = 0; i < 9; ++i) nine = Cat({nine, Small(0)});
    EXPECT_TRUE(Valid(Cat({nine, Call(143, 8), kEnd}), ProgramKind::Command));
    EXPECT_FALSE(Valid(Cat({nine, Call(143, 9), kEnd}), ProgramKind::Command));
    // A value is left over; a worksheet function is no command.
    EXPECT_FALSE(Valid(Cat({Small(1), kEnd}), ProgramKind::Command));
    EXPECT_FALSE(Valid(Cat({Num(), Call(0, 1), {kOpPop}, kEnd}), ProgramKind::Command));
    // Only values a cell holds travel in value literals.
    Bytes reference = {kOpValue, kValueCellRef, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(Valid(Cat({Small(1), Small(2), Small(0), reference, Call(128, 4), kEnd}), ProgramKind::Command));
}

TEST_F(ValidateTest, BlobLengthMustFitWhatWasRead) {
    // A code blob is a four-byte little-endian length followed by that many code bytes; here the
    // code is the first four bytes of the error program.
    Bytes blob = Cat({{4, 0, 0, 0}, Bytes(kErrorProgramCode, kErrorProgramCode + 4)});
    ProgramLimits limits;
    EXPECT_TRUE(ValidateCodeBlob(blob.data(), blob.size(), limits));
    // A buffer one byte shorter than the declared length is refused, as is a length far beyond the
    // buffer and a buffer too short to hold the length itself.
    EXPECT_FALSE(ValidateCodeBlob(blob.data(), blob.size() - 1, limits));
    le::WriteU32(blob.data(), 0xFFFFFFF0u);
    EXPECT_FALSE(ValidateCodeBlob(blob.data(), blob.size(), limits));
    EXPECT_FALSE(ValidateCodeBlob(blob.data(), 3, limits));
}

TEST_F(ValidateTest, SharedErrorProgramIsMadeOnce) {
    // The first call creates the program in the formula pool. The second must return the same id
    // rather than add another entry.
    int32_t id = SharedErrorProgram();
    ASSERT_GE(id, 0);
    EXPECT_EQ(SharedErrorProgram(), id);
    const auto* blob = static_cast<const uint8_t*>(PoolItem(CurrentSession().formulaPool, id));
    EXPECT_EQ(CodeBlobLength(blob), 4u);
    EXPECT_EQ(CodeBlobCode(blob)[0], kOpError);
    EXPECT_EQ(CodeBlobCode(blob)[1], 42);
    // NewErrorProgramBlob hands back a separate blob, which the caller frees with FreeCodeBlob.
    uint8_t* copy = NewErrorProgramBlob();
    ASSERT_NE(copy, nullptr);
    FreeCodeBlob(copy);
}
