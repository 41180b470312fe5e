// The check value a protected workbook keeps of its password, so that the
// right password is recognised when the workbook is opened again.
#pragma once
#include <cstdint>

#include "platform/base/types.h"

// Deterministic; 0 for an empty password and only for it.
uint32_t PasswordChecksum(const WCHAR* password);
