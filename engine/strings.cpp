/*
 * Finds an id's text in a fallback table; unknown ids give empty.
 */
#include "engine/strings.h"

#include <utility>

#include "strings_fallback.inc"

std::u16string EngineString(UINT id) {
    for (const auto* e = kFallbackStrings; e->second; ++e)
        if (e->first == id) return e->second;
    return {};
}
