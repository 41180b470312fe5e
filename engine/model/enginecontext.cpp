/*
 * Resets the sort options to the defaults declared in SortOptions.
 */
#include "engine/model/enginecontext.h"

void InitSortOptions(SortOptions& options) { options = SortOptions{}; }
