// The shared program that yields the not-available error: the program a cell
// formula takes when what was read for it cannot be trusted (see
// engine/formula/validate.h). It lives in the formula pool like any program.
#pragma once
#include <cstdint>

struct Session;

// The code of the shared program: op 27 with #N/A (kValueErrNA), op 0.
constexpr uint32_t kErrorProgramLength = 4;
extern const uint8_t kErrorProgramCode[kErrorProgramLength];
// Formula pool id of the session's shared program, made on first need and
// released when the workbook closes. Formula records use it without holding a
// reference. -1 with kErrOutOfMemory when memory runs out.
int32_t SharedErrorProgram(Session& session);
// Whether id names the shared program (records hold no reference on it).
bool IsSharedErrorProgram(const Session& session, int32_t id);
// Drops the shared program from the formula pool; the next need makes it anew.
void ReleaseSharedErrorProgram(Session& session);
// The same on the current session, for the callers not yet handed theirs.
int32_t SharedErrorProgram();
bool IsSharedErrorProgram(int32_t id);
// A private-heap CodeBlob of the same code, for a defined name.
uint8_t* NewErrorProgramBlob();
