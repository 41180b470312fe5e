// The list of the most recently inserted functions (Insert Function's "Most
// Recently Used"), kept in the App and the registry: function ids, -1 for
// none.
#pragma once
#include <cstdint>

constexpr int kUsedFunctionCount = 10;

void UsedFunctionsReset(int32_t* list /* 10 */);
// Makes id the first entry; the others move down (the last one is lost when
// the id was not in the list).
void UsedFunctionsPush(int32_t* list /* 10 */, int32_t id);
