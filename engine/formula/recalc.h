// Ordering and running the recalculation chain (the chain itself and the
// formula records are the model's: engine/model/recalcchain.h).
#pragma once
#include <cstdint>

#include "engine/model/recalcchain.h"
#include "engine/model/session.h"

// A recalculation asks the host whether to stop every so many formulas.
constexpr int kRecalcPollInterval = 256;
// Orderings and evaluations a recalculation adds at most for references
// built at run time that reached formulas ordered after their own.
constexpr int kDynamicRounds = 3;

// Rebuilds the calculation order: every formula follows the formulas its
// cell and range references reach, and those its references built at run
// time reached when it last ran (defined names are not followed). Records
// before the pass's cursor are always placed, so a precedent not yet placed
// lies after it and moves in front without a search: the pass costs the
// formulas and the referenced cells, once each. Cycles do not stop it. The
// chain is the session's, the programs and sheets read its workbook's.
void RecalcOrder(Session& session);
// Evaluates every formula of the session's chain once in chain order, ordering first when records
// were appended or removed. The evaluator's run state and the application
// error are kept as they were. Every kRecalcPollInterval formulas the host is
// asked whether the user broke the recalculation off; if so the formulas not
// yet evaluated keep their results, marked kFormulaStale, and false is
// returned. The workbook is held throughout (WorkbookHold). References the
// formulas built while they ran (engine/formula/dynamicrefs.h) that reached a
// formula ordered after their own make it order the chain again and evaluate
// it once more, kDynamicRounds times at most. The formulas read the session's
// pools and sheets, whichever session is current.
bool RecalcAll(Session& session);
