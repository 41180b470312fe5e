// Application error codes the program records (texts: string 2000 + code,
// as for the engine's own codes in engine/model/apperror.h).
#pragma once
#include <cstdint>

// A typed range that does not read as one ("Reference expected"): task
// triggers, Cell Task's references and Chart Options' ranges.
constexpr int32_t kErrReferenceExpected = 41;
