// The engine's string table (engine/res/engine.rc).
#pragma once
#include <string>

#include "platform/base/types.h"

// String `id` of the engine's table; empty when there is none.
std::u16string EngineString(UINT id);
