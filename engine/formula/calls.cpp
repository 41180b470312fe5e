/*
 * Walks the tokens of a CodeBlob and reports whether any call record names the function id,
 * stopping at the first match.
 */
#include "engine/formula/calls.h"

#include "engine/model/bytecode.h"
#include "platform/base/endian.h"

bool ProgramCallsFunction(const uint8_t* blob, int32_t id) {
    if (!blob) return false;
    const uint8_t* code = CodeBlobCode(blob);
    bool calls = false;
    ForEachToken(code, CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
        calls = op == kOpCall && le::ReadU16(code + pos + 1) == id;
        return !calls;
    });
    return calls;
}
