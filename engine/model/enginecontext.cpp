#include "engine/model/enginecontext.h"

EngineContext& Engine() {
    static EngineContext context;
    return context;
}

void InitSortOptions(SortOptions& options) { options = SortOptions{}; }
