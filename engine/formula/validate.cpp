/*
 * Checks compiled formula programs and fixes up their tokens after a load. ValidateProgram makes
 * one forward walk over the bytes, stepping by OpcodeLengths. At each token it asks CheckOperands
 * whether this program kind may use the opcode and operand, and asks EffectOf how the token moves
 * the value stack. The depthAt and tokenStart vectors carry what the walk has learned to later
 * positions, and jump targets are checked once the walk ends. ValidateCodeBlob puts the blob's
 * header check in front of ValidateProgram, and CallsUnknownFunction and RemapTokensAfterLoad walk
 * tokens with ForEachToken.
 */
#include "engine/formula/validate.h"

#include <cassert>
#include <iterator>
#include <vector>

#include "engine/model/bytecode.h"
#include "engine/formula/functable.h"
#include "engine/model/pool.h"
#include "engine/model/value.h"
#include "platform/base/endian.h"
#include "engine/model/session.h"

namespace {

// Marks a position that no reachable path has arrived at and no forward jump has named. A real
// depth is never negative, because underflow is refused before depth can drop below zero.
constexpr int32_t kUnknown = -1;

// Values a token pops and pushes when it runs.
struct StackEffect {
    int32_t pops;
    int32_t pushes;
};

// Values each internal command pops, by id from kFirstInternalCommand; none
// pushes anything.
constexpr int32_t kCommandPops[kFirstTaskFunction - kFirstInternalCommand] = {
    4, 1, 4, 2,  2, 2, 2, 1, 1, 1,  // 128-137
    4, 4, 4, 44, 0, 9, 1, 1, 1, 0,  // 138-147
    1, 0, 1, 1,  2, 1, 1, 6, 2,     // 148-156
};

// Indexes kCommandPops by the id's offset from kFirstInternalCommand. The assert states the
// precondition: the id is an internal command whose offset lies inside the table.
int32_t CommandPops(int32_t id) {
    assert(IsInternalCommand(id) && id - kFirstInternalCommand < int32_t(std::size(kCommandPops)));
    return kCommandPops[id - kFirstInternalCommand];
}

// The operand points at the bytes after the opcode. Any opcode not listed (the jumps, End, RunTask
// and others) counts as {0, 0}. Example: depth 2 before kOpAdd gives depth 2 - 2 + 1 = 1.
StackEffect EffectOf(uint8_t op, const uint8_t* operand) {
    switch (op) {
        case kOpValue:
        case kOpNumber:
        case kOpSmallInt:
        case kOpText:
        case kOpCell:
        case kOpInteger:
        case kOpRange:
        case kOpCell3D:
        case kOpRange3D:
        case kOpError:
        case kOpBool:
        case kOpDeletedCell3D:
        case kOpDeletedRange3D:
        case kOpDeletedCell:
        case kOpDeletedRange:
        case kOpDate:
        case kOpName:
        case kOpGetVariable: return {0, 1};
        case kOpAdd:
        case kOpSubtract:
        case kOpMultiply:
        case kOpDivide:
        case kOpEqual:
        case kOpLess:
        case kOpGreater:
        case kOpLessEqual:
        case kOpGreaterEqual:
        case kOpNotEqual:
        case kOpConcat:
        case kOpPower: return {2, 1};
        case kOpUnaryPlus:
        case kOpNegate:
        case kOpPercent: return {1, 1};
        case kOpJumpIfFalse:
        case kOpPop:
        case kOpSetVariable: return {1, 0};
        case kOpCall: {
            int32_t id = le::ReadU16(operand);
            int32_t count = operand[2];
            // The If tail: the two-argument form supplies FALSE, the three-argument
            // form chooses between the values on the stack.
            if (id == kFnIf && count > kIfJumpFormBias)
                return count - kIfJumpFormBias == 3 ? StackEffect{3, 1} : StackEffect{0, 1};
            // An internal command's pops come from the table, not from the call record's count,
            // and it pushes nothing.
            if (IsInternalCommand(id)) return {CommandPops(id), 0};
            // An ordinary call pops its argument count and pushes one result. Example: a call with
            // count 3 gives {3, 1}, which takes depth 3 down to 1.
            return {count, 1};
        }
        default: return {0, 0};
    }
}

// The pool whose live items op 11 ids and text literals name.
const Pool& LiveStrings(const ProgramLimits& limits) {
    // A null session in the limits falls back to whichever session is current.
    return (limits.session ? *limits.session : CurrentSession()).stringPool;
}

// A value literal holds a value a cell can hold: a text must be live; a
// formula value points at a record the program owns, which only programs
// made in memory carry.
bool CellValueOperandValid(const uint8_t* operand, const ProgramLimits& limits) {
    // The literal is decoded into a CellValue so that its type decides validity; any type outside
    // the listed ones fails.
    CellValue v;
    v.Read(operand);
    switch (v.Type()) {
        case kValueEmpty:
        case kValueBool:
        case kValueError:
        case kValueNumber:
        case kValueInteger:
        case kValueDate: return true;
        case kValueText: return v.TextId() == -1 || PoolIdValid(LiveStrings(limits), v.TextId());  // -1: the empty text
        case kValueFormula: return v.Formula() != nullptr;
        default: return false;
    }
}

// Gates each opcode by program kind. Value literals are allowed only in command programs,
// variables and RunTask only in task programs, and in command programs a call must name an
// internal command with exactly its minArgs. A name index must be below nameCount, and since that
// defaults to 0, the default refuses every name token.
bool CheckOperands(uint8_t op, const uint8_t* operand, const ProgramLimits& limits) {
    const bool task = limits.kind == ProgramKind::Task;
    const bool command = limits.kind == ProgramKind::Command;
    switch (op) {
        case kOpValue: return command && CellValueOperandValid(operand, limits);
        case kOpSetVariable:
        case kOpGetVariable: return task && (limits.variableCount < 0 || le::ReadU16(operand) < limits.variableCount);
        case kOpRunTask: return task && (limits.taskCount < 0 || le::ReadU16(operand) < limits.taskCount);
        case kOpCall: {
            int32_t id = le::ReadU16(operand);
            if (command) return IsInternalCommand(id) && operand[2] == FunctionTable[id].minArgs;
            return IsCallableFunction(id, operand[2], task);
        }
        case kOpText: {
            uint32_t id = le::ReadU32(operand);
            if (limits.stringCount >= 0) return id < uint32_t(limits.stringCount);
            // The high-bit test keeps the id non-negative once it is cast to int32_t for the pool
            // check.
            return id < 0x80000000u && PoolIdValid(LiveStrings(limits), int32_t(id));
        }
        case kOpName: return le::ReadU16(operand) < limits.nameCount;
        default: return true;
    }
}

}  // namespace

// Walks the tokens once, in order. Stack depth is tracked only while the current position is
// reachable; after an unconditional jump it resumes at the next position that has a recorded
// depth. Example: =1+2 compiles to two pushes, Add, End, so depth runs 1, 2, 1 and ends at the one
// value a cell program must leave.
bool ValidateProgram(const uint8_t* code, uint32_t length, const ProgramLimits& limits) {
    if (!code || length == 0) return false;
    const bool task = limits.kind == ProgramKind::Task;
    const bool leavesNothing = task || limits.kind == ProgramKind::Command;
    // Stack depth expected at each position: set where a token is reached and
    // at every jump target; kUnknown elsewhere.
    std::vector<int32_t> depthAt(length, kUnknown);
    // Set where a token begins, so a jump landing inside an operand can be told apart from one
    // landing on an opcode.
    std::vector<uint8_t> tokenStart(length, 0);
    // Forward targets cannot be confirmed as token starts until the walk has passed them, so they
    // are collected here and checked after the loop.
    std::vector<uint32_t> targets;
    int32_t depth = 0;
    bool reachable = true;
    uint32_t pos = 0;
    for (;;) {
        // Running past the end without meeting End fails.
        if (pos >= length) return false;
        uint8_t op = code[pos];
        if (op > kLastOpcode) return false;
        uint32_t n = OpcodeLengths[op];
        // The sum is widened to 64 bits so that a large pos plus the operand length cannot wrap
        // past the length check.
        if (uint64_t(pos) + 1 + n > length) return false;
        const uint8_t* operand = code + pos + 1;
        tokenStart[pos] = 1;

        // Paths meeting here must agree on the stack depth. Code that no path
        // reaches (the call record of a three-argument If) never runs.
        if (depthAt[pos] != kUnknown) {
            // A position already given a depth by a jump is where paths merge. Code that was
            // unreachable adopts the recorded depth and becomes reachable again.
            if (reachable && depth != depthAt[pos]) return false;
            depth = depthAt[pos];
            reachable = true;
        } else if (reachable) {
            depthAt[pos] = depth;
        }

        // Operands are checked even in unreachable code, so no token anywhere escapes the kind
        // rules.
        if (!CheckOperands(op, operand, limits)) return false;

        if (op == kOpEnd) {
            // End must be the last byte; a byte after it would never be walked.
            if (pos != length - 1) return false;
            if (reachable && depth != (leavesNothing ? 0 : 1)) return false;
            break;
        }

        // Unreachable code has no known depth, so its effects are not applied.
        if (reachable) {
            StackEffect e = EffectOf(op, operand);
            if (depth < e.pops) return false;
            depth += e.pushes - e.pops;
        }

        if (op == kOpJump || op == kOpJumpIfFalse) {
            // The target is relative to the jump's own position plus a base that differs by jump
            // kind. 64-bit arithmetic keeps a negative offset from wrapping to a large unsigned
            // value.
            int64_t target = int64_t(pos) + le::ReadI16(operand) + (op == kOpJump ? kJumpBase : kJumpIfFalseBase);
            if (target < 0 || target >= int64_t(length)) return false;
            uint32_t t = uint32_t(target);
            targets.push_back(t);
            // A backward jump reaches a token that will not be walked again. So the target must
            // already be a token start, and its recorded depth must equal the depth at the jump.
            if (t <= pos) {
                if (!task) return false;
                // A loop goes back to a token already reached with this depth.
                if (reachable && (!tokenStart[t] || depthAt[t] != depth)) return false;
            } else if (reachable) {
                // A forward target either takes the current depth or must already hold the same
                // one.
                if (depthAt[t] == kUnknown) depthAt[t] = depth;
                else if (depthAt[t] != depth) return false;
            }
            // Nothing falls through an unconditional jump; a conditional jump does continue on to
            // the next token.
            if (op == kOpJump) reachable = false;
        }
        pos += 1 + n;
    }
    // This also covers targets of jumps in unreachable code, whose depths were never compared.
    for (uint32_t t : targets)
        if (!tokenStart[t]) return false;
    return true;
}

// A null code pointer gives false. Once an unknown id is found the callback returns false, and the
// flag stays set.
bool CallsUnknownFunction(const uint8_t* code, uint32_t length) {
    bool unknown = false;
    if (code) {
        ForEachToken(code, length, [&](uint32_t pos, uint8_t op) {
            if (op == kOpCall && !FunctionEntryAt(le::ReadU16(code + pos + 1))) unknown = true;
            return !unknown;
        });
    }
    return unknown;
}

// Available is first confirmed to hold the header, so the later subtraction cannot underflow.
bool ValidateCodeBlob(const uint8_t* blob, size_t available, const ProgramLimits& limits) {
    if (!blob || available < kCodeBlobHeader) return false;
    uint32_t length = CodeBlobLength(blob);
    if (length > available - kCodeBlobHeader) return false;
    return ValidateProgram(CodeBlobCode(blob), length, limits);
}

// Rewrites operands in place, little-endian. Without a stringMap, text ids are taken as live pool
// ids and only gain a reference. A name index outside nameMap keeps its value.
void RemapTokensAfterLoad(Session& session, uint8_t* blob, const int32_t* stringMap, int32_t stringMapSize,
                          const int32_t* nameMap, int32_t nameMapSize, uint32_t* volatileOut) {
    uint32_t isVolatile = 0;
    if (blob) {
        uint8_t* code = CodeBlobCode(blob);
        ForEachToken(code, CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
            uint8_t* operand = code + pos + 1;
            if (op == kOpText) {
                uint32_t id = le::ReadU32(operand);
                if (stringMap) {
                    // An id the file never gave names nothing to take a reference to.
                    if (id >= uint32_t(stringMapSize)) return true;
                    id = uint32_t(stringMap[id]);
                    le::WriteU32(operand, id);
                }
                PoolAddRef(session.stringPool, int32_t(id));
            } else if (op == kOpName) {
                uint16_t index = le::ReadU16(operand);
                if (nameMap && index < nameMapSize) le::WriteU16(operand, uint16_t(nameMap[index]));
            } else if (op == kOpCall) {
                if (IsVolatileFunction(le::ReadU16(operand))) isVolatile = 1;
            }
            return true;
        });
    }
    // volatileOut is optional; when it is given it receives 0 or 1.
    if (volatileOut) *volatileOut = isVolatile;
}
