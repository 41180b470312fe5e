/*
 * Makes, recognises and drops the session's shared #N/A program in the formula pool, and builds a
 * private-heap copy of its code. The pool id is cached in the session, with -1 meaning none.
 * SharedErrorProgram adds the program only when it is -1, and ReleaseSharedErrorProgram resets the
 * id so that the next call builds it anew.
 */
#include "engine/model/errorprogram.h"

#include "engine/model/bytecode.h"
#include "engine/model/cellvalue.h"
#include "engine/model/pool.h"
#include "engine/model/session.h"
#include "platform/base/endian.h"

// Op 27 followed by its little-endian u16 error code (42, 0), then op 0.
const uint8_t kErrorProgramCode[kErrorProgramLength] = {kOpError, uint8_t(kValueErrNA), 0, kOpEnd};

int32_t SharedErrorProgram(Session& session) {
    int32_t& shared = session.sharedErrorProgram;
    if (shared != -1) return shared;
    // The CodeBlob is assembled on the stack: the u32 length 4, then the four code bytes, eight
    // bytes in all.
    uint8_t blob[kCodeBlobHeader + kErrorProgramLength];
    le::WriteU32(blob, kErrorProgramLength);
    for (uint32_t i = 0; i < kErrorProgramLength; ++i) blob[kCodeBlobHeader + i] = kErrorProgramCode[i];
    shared = PoolAdd(session.formulaPool, blob, sizeof blob, 1);
    return shared;
}

// The -1 test keeps id -1 from matching while no shared program exists.
bool IsSharedErrorProgram(const Session& session, int32_t id) { return id != -1 && id == session.sharedErrorProgram; }

void ReleaseSharedErrorProgram(Session& session) {
    if (session.sharedErrorProgram != -1) PoolRelease(session.formulaPool, session.sharedErrorProgram);
    session.sharedErrorProgram = -1;
}

uint8_t* NewErrorProgramBlob() { return NewCodeBlob(kErrorProgramCode, kErrorProgramLength); }

int32_t SharedErrorProgram() { return SharedErrorProgram(CurrentSession()); }

bool IsSharedErrorProgram(int32_t id) { return IsSharedErrorProgram(CurrentSession(), id); }
