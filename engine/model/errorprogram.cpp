#include "engine/model/errorprogram.h"

#include "engine/model/bytecode.h"
#include "engine/model/cellvalue.h"
#include "engine/model/pool.h"
#include "platform/base/endian.h"

const uint8_t kErrorProgramCode[kErrorProgramLength] = {kOpError, uint8_t(kValueErrNA), 0, kOpEnd};

namespace {
int32_t g_sharedErrorProgram = -1;  // -1 until first needed
}

int32_t SharedErrorProgram() {
    if (g_sharedErrorProgram != -1) return g_sharedErrorProgram;
    uint8_t blob[kCodeBlobHeader + kErrorProgramLength];
    le::WriteU32(blob, kErrorProgramLength);
    for (uint32_t i = 0; i < kErrorProgramLength; ++i) blob[kCodeBlobHeader + i] = kErrorProgramCode[i];
    g_sharedErrorProgram = PoolAdd(FormulaPool(), blob, sizeof blob, 1);
    return g_sharedErrorProgram;
}

bool IsSharedErrorProgram(int32_t id) { return id != -1 && id == g_sharedErrorProgram; }

void ReleaseSharedErrorProgram() {
    if (g_sharedErrorProgram != -1) PoolRelease(FormulaPool(), g_sharedErrorProgram);
    g_sharedErrorProgram = -1;
}

int32_t ExchangeSharedErrorProgram(int32_t id) {
    int32_t was = g_sharedErrorProgram;
    g_sharedErrorProgram = id;
    return was;
}

uint8_t* NewErrorProgramBlob() { return NewCodeBlob(kErrorProgramCode, kErrorProgramLength); }
