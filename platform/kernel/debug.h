// Debug output: the trace lines a program writes for its developer. They go to
// standard error as UTF-8; a test may take them instead.
#pragma once
#include <functional>
#include <string>

#include "platform/base/types.h"

void OutputDebugStringW(LPCWSTR text);

namespace debugout {

// Takes every text OutputDebugStringW is given (null: back to standard error).
void SetSink(std::function<void(const std::u16string&)> sink);

}  // namespace debugout
