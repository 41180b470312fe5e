// Which functions a program calls: read from its op 2 records alone, below
// the function table (the functions themselves ask, as Subtotal does of the
// cells it totals).
#pragma once
#include <cstdint>

// Whether the program (a CodeBlob) calls function id; false for none.
bool ProgramCallsFunction(const uint8_t* blob, int32_t id);
