// The seven modes: each one's menu text, command and menu bar, and the class
// that acts for it.
#pragma once
#include <memory>

#include "calculator/view/modes/calc_mode.h"

struct ModeInfo {
    ModeId mode;
    const char16_t* name;  // the Mode menu's text
    unsigned command;      // the Mode menu's command
    unsigned menuBar;      // the frame's menu bar resource in this mode
};

// The row of a mode, or null for one with no row.
const ModeInfo* FindMode(ModeId mode);
const ModeInfo* FindModeByCommand(unsigned command);
// A new object for the mode, acting on the context.
std::unique_ptr<CalcMode> MakeMode(ModeId mode, ModeContext& context);
