/*
 * Loads string `id` of the engine's table from the engine's resource module.
 */
#include "engine/model/strings.h"

#include "platform/kernel/resource.h"

HINSTANCE engineResourceModule();

std::u16string EngineString(UINT id) { return LoadStringText(engineResourceModule(), id); }
