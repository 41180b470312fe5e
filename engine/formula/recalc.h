// Ordering and running the recalculation chain (the chain itself and the
// formula records are the model's: engine/model/recalcchain.h).
#pragma once
#include <cstdint>

#include "engine/model/recalcchain.h"

// Rebuilds the calculation order: every formula follows the formulas its
// cell and range references reach (defined names are not followed). Records
// before the pass's cursor are always placed, so a precedent not yet placed
// lies after it and moves in front without a search: the pass costs the
// formulas and the referenced cells, once each. Cycles do not stop it.
void RecalcOrder(RecalcChain& chain);
// Evaluates every formula once in chain order, ordering first when records
// were appended or removed. The evaluator's run state and the application
// error are kept as they were.
void RecalcAll(RecalcChain& chain);
