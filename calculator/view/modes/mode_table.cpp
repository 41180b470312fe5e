/*
 * Keeps one row per mode that pairs its menu data with a function that builds the mode's object.
 * Lookups by mode id or by menu command scan the rows in order, and a missing row gives null.
 * MakeMode builds through the row's function and, in debug builds, asserts that the object reports
 * the id it was made for.
 */
#include "calculator/view/modes/mode_table.h"

#include <cassert>

#include "calculator/res/ids.h"
#include "calculator/view/modes/calculation_mode.h"
#include "calculator/view/modes/exchange_mode.h"
#include "calculator/view/modes/graph_mode.h"
#include "calculator/view/modes/notation_mode.h"
#include "calculator/view/modes/programming_mode.h"
#include "calculator/view/modes/unit_mode.h"

namespace {

struct ModeRow {
    ModeInfo info;
    std::unique_ptr<CalcMode> (*make)(ModeContext&);
};

// Each instantiation is a plain function, so a row can hold it as a function pointer.
template <class Mode>
std::unique_ptr<CalcMode> Make(ModeContext& context) {
    return std::make_unique<Mode>(context);
}

// Scans stop at the first match, so a duplicated id or command would only ever find its earlier
// row.
const ModeRow kModes[] = {
    {{ModeId::Calculator, u"Calculator", ID_MODE_CALCULATOR, IDR_MENU_CALCULATOR}, Make<CalculatorMode>},
    {{ModeId::Engineering, u"Engineering Calculator", ID_MODE_ENGINEERING, IDR_MENU_ENGINEERING},
     Make<EngineeringMode>},
    {{ModeId::Programming, u"Programming", ID_MODE_PROGRAMMING, IDR_MENU_PROGRAMMING}, Make<ProgrammingMode>},
    {{ModeId::Units, u"Unit Conversion", ID_MODE_UNITS, IDR_MENU_UNITS}, Make<UnitConversionMode>},
    {{ModeId::Exchange, u"Exchange Rates", ID_MODE_EXCHANGE, IDR_MENU_EXCHANGE}, Make<ExchangeRatesMode>},
    {{ModeId::Notation, u"Notation Conversion", ID_MODE_NOTATION, IDR_MENU_NOTATION}, Make<NotationMode>},
    {{ModeId::Graph, u"Graph", ID_MODE_GRAPH, IDR_MENU_GRAPH}, Make<GraphMode>},
};

const ModeRow* FindRow(ModeId mode) {
    for (const ModeRow& row : kModes)
        if (row.info.mode == mode) return &row;
    return nullptr;
}

}  // namespace

const ModeInfo* FindMode(ModeId mode) {
    const ModeRow* row = FindRow(mode);
    return row ? &row->info : nullptr;
}

// Maps a Mode menu command back to its row; a command with no row gives null.
const ModeInfo* FindModeByCommand(unsigned command) {
    for (const ModeRow& row : kModes)
        if (row.info.command == command) return &row.info;
    return nullptr;
}

std::unique_ptr<CalcMode> MakeMode(ModeId mode, ModeContext& context) {
    const ModeRow* row = FindRow(mode);
    if (!row) return nullptr;
    std::unique_ptr<CalcMode> made = row->make(context);
    // make_unique throws rather than giving null, so made is used unchecked; the assert catches a
    // row whose class reports another id.
    assert(made->Id() == mode);  // the table's rows and classes agree
    return made;
}
